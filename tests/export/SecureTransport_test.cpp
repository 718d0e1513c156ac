// Export to DB over TLS, as the stock mariadb client connects: encrypted whenever the server
// offers TLS, without checking the certificate (the servers here have self-signed ones), plain
// only where the server has none. A server that requires secure transport is reached. Each
// server is reached over TCP, as a hosted one would be.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <cstdio>
#include <ostream>

#include "export/ThrowawayServer.h"
#include "records/modMain.h"
#include "support/EngineFixture.h"
#include "support/ExportDatabase.h"
#include "support/ServerCertificate.h"
#include "support/StoreBuilder.h"

namespace vt::test {
namespace {

using Strings = std::vector<std::string>;

// More books than one batch holds, so titles go to the server in statements larger than one TLS
// record while the program goes on with other work.
constexpr int kBooks = 300;

std::string uuidOfBook(int number) {
  char uuid[16];
  std::snprintf(uuid, sizeof uuid, "UUID-%03d", number);
  return uuid;
}

class SecureTransportTest : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    clearFlags();
    modMain::blExportBooks = true;
    window->control<QCheckBox>("cbShelves").setChecked(true);
    window->control<QCheckBox>("cbLoans").setChecked(true);
    StoreBuilder store;
    for (int number = 1; number <= kBooks; ++number) {
      const std::string uuid = uuidOfBook(number);
      const int book = store.addTitle({.type = "Book",
                                       .title = "Book " + uuid,
                                       .uuid = uuid,
                                       .notes = "Read by " + uuid,
                                       .description = "<p>" + std::string(400, 'x') + "</p>"});
      if (number == 1) {
        store.addShelf("Favourites", "SHELF-1", {book});
        store.addLoan(store.addPerson("uid-ada"), book, 233000000.0);
      }
    }
    useLibrary(store.write(dir / "Library.deliciouslibrary2"));
  }

  // The cipher of the export's own session: empty when its link is plain.
  static std::string exportSessionCipher() {
    const Strings rows = rowsOf(modMain::mysql(), "SHOW SESSION STATUS LIKE 'Ssl_cipher'");
    return rows.size() == 1 ? rows[0].substr(rows[0].find('|') + 1) : "<no such status>";
  }
};

struct Server {
  const char* name;
  bool certificate;
  bool requiresSecureTransport;
  bool encrypted;  // what the export's link is
};

void PrintTo(const Server& server, std::ostream* out) {
  *out << server.name;
}

class SecureTransportServersTest : public SecureTransportTest,
                                   public testing::WithParamInterface<Server> {};

// The whole run, checked on the export's own session: its link is encrypted exactly where the
// server offers TLS, and every title, the shelf and the loan are stored.
TEST_P(SecureTransportServersTest, ExportToDBStoresEveryTitleOverTheLinkTheServerOffers) {
  const Server& s = GetParam();
  ServerCertificate certificate;
  ASSERT_EQ(certificate.failure(), "");
  std::vector<std::string> options;
  if (s.certificate) {
    options = certificate.serverOptions();
  }
  if (s.requiresSecureTransport) {
    options.push_back("--require-secure-transport=ON");
  }
  // Only a server that checks logins applies require_secure_transport.
  ThrowawayServer server(options, s.requiresSecureTransport ? ThrowawayServer::Logins::Checked
                                                            : ThrowawayServer::Logins::Anyone);
  ASSERT_TRUE(server.started()) << server.failure();
  const TestDatabase library(server.settings(), "library");
  createExportTables(library, "titles");
  useServer(server.settings(), library.name());

  window->DoExport();

  ASSERT_EQ(dialogs->shown, Strings{}) << "the run got through";
  EXPECT_EQ(statuses.back(), "Status: Done. " + std::to_string(kBooks) + " processed.");
  EXPECT_EQ(exportSessionCipher() != "", s.encrypted) << exportSessionCipher();
  Strings expected;
  for (int number = 1; number <= kBooks; ++number) {
    expected.push_back(uuidOfBook(number) + "|Read by " + uuidOfBook(number));
  }
  EXPECT_EQ(library.rows("SELECT UUID, myInfoNotes FROM titles ORDER BY ID"), expected);
  EXPECT_EQ(library.rows("SELECT shelfname, titleuuid FROM shelves, shelftitles"),
            Strings{"Favourites|UUID-001"});
  EXPECT_EQ(library.rows("SELECT borrowerid, mediauuid FROM loans"), Strings{"uid-ada|UUID-001"});
}

const Server kServers[] = {
    {"RequiringTls", true, true, true},
    {"OfferingTls", true, false, true},
    {"WithoutTls", false, false, false},
};

INSTANTIATE_TEST_SUITE_P(Servers, SecureTransportServersTest, testing::ValuesIn(kServers),
                         [](const testing::TestParamInfo<Server>& server) {
                           return std::string(server.param.name);
                         });

// A server that requires secure transport but has no certificate refuses every link over TCP;
// its own words reach the user.
TEST_F(SecureTransportTest, AServerThatRequiresTlsItCannotOfferRefusesInItsOwnWords) {
  ThrowawayServer server({"--require-secure-transport=ON"}, ThrowawayServer::Logins::Checked);
  ASSERT_TRUE(server.started()) << server.failure();
  useServer(server.settings(), "library");

  window->DoExport();

  EXPECT_EQ(dialogs->shown,
            Strings{"message: Connection failed: Access denied for user 'vellumtide'@'127.0.0.1' "
                    "(using password: YES).  Please check MySQL options"});
  EXPECT_FALSE(window->lastExportSucceeded());
}

}  // namespace
}  // namespace vt::test
