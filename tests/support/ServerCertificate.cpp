#include "support/ServerCertificate.h"

#include "support/Command.h"

namespace vt::test {

ServerCertificate::ServerCertificate() {
  // An elliptic-curve key: made at once, where an RSA key takes a while.
  failure_ = runToEnd({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                       "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                       "/CN=vellumtide-test-server", "-keyout", (dir_ / "key.pem").string(), "-out",
                       (dir_ / "cert.pem").string()});
}

std::vector<std::string> ServerCertificate::serverOptions() const {
  return {"--ssl-cert=" + (dir_ / "cert.pem").string(), "--ssl-key=" + (dir_ / "key.pem").string()};
}

}  // namespace vt::test
