#pragma once

#include <string>
#include <vector>

#include "support/TempDir.h"

namespace vt::test {

// A self-signed certificate and its key, made with openssl for one test's server, as many a
// hosted server has: no authority vouches for it, so a client that checked it would refuse it.
class ServerCertificate {
 public:
  ServerCertificate();

  // Empty when the certificate was made; otherwise why not.
  const std::string& failure() const { return failure_; }
  // The options that make a MariaDB server offer TLS with it.
  std::vector<std::string> serverOptions() const;

 private:
  TempDir dir_;
  std::string failure_;
};

}  // namespace vt::test
