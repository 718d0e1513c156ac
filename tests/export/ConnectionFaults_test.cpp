// The connection to MySQL failing in the middle of Export to DB: a phase whose commit the server
// never confirms is reported as not stored, or as not known to be stored when the connection
// broke after the COMMIT went out, and ends the run; a server that stops answering ends the
// statement with an error instead of a hang. A run ended so leaves the status line ready.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <chrono>

#include "export/ExportLock.h"
#include "export/ExportRunFixture.h"
#include "support/Joined.h"
#include "support/TcpProxy.h"

namespace vt::test {
namespace {

using Strings = std::vector<std::string>;

const std::string kTooLongAsin(60, 'A');  // the asin column holds 50

class ConnectionFaultsTest : public ExportRunFixture {
 protected:
  void SetUp() override {
    ExportRunFixture::SetUp();
    if (mySqlSettings()) {
      proxy.emplace(db.settings().host, db.settings().port);
      modMain::mysqlPort = proxy->port();
    }
    QObject::connect(window.get(), &Window1::statusShown, [this](const QString& text) {
      if (onStatus) {
        onStatus(text.toStdString());
      }
    });
  }

  // A store with one borrower with a loan, one shelf, three books (the second one's save is
  // refused when failingBook is set) and one album.
  void useStore(bool failingBook = false) {
    ExportRunFixture::useStore({{.type = "Book",
                                 .title = "B",
                                 .uuid = "UUID-B",
                                 .asin = failingBook ? kTooLongAsin : std::string()},
                                {.type = "Book", .title = "C", .uuid = "UUID-C"},
                                {.type = "Music", .title = "M", .uuid = "UUID-M"}});
    modMain::blExportAlbums = true;
  }

  std::optional<TcpProxy> proxy;
  std::function<void(const std::string& status)> onStatus;
};

const Strings kLoansPhase = {"Status: Processing borrowers and loans...",
                             "Status: Processing borrowers and loans... 2"};
const Strings kShelvesPhase = {"Status: Processing shelves...", "Status: Processing shelves... 2"};
const Strings kBooksPhase = {"Status: Processing Books...", "Status: Processing Book... 2",
                             "Status: Processing Book... 3", "Status: Processing Book... 4"};
const Strings kMusicPhase = {"Status: Processing Music...", "Status: Processing Music... 2"};

// What the message says of a phase whose COMMIT went out and got no answer.
std::string notKnownWhetherStored(const std::string& what) {
  return "It is not known whether the " + what +
         " were stored: Lost connection to server during query. Running the export again"
         " updates the rows it finds.";
}

TEST_F(ConnectionFaultsTest, ACommitCutOffByTheNetworkEndsTheRunAndStoresNothingOfThePhase) {
  VT_REQUIRE_MYSQL();
  useStore();
  struct Case {
    const char* cutAtPhase;  // its announcement
    std::string message;
    Strings statuses;
    Strings stored;  // borrowers, loans, shelves, shelf entries, titles
  };
  const Case cases[] = {
      {"Status: Processing borrowers and loans...",
       notKnownWhetherStored("borrowers and loans"),
       kLoansPhase,
       {"0", "0", "0", "0", "0"}},
      {"Status: Processing shelves...",
       notKnownWhetherStored("shelves"),
       joined({kLoansPhase, {"Status: Borrower and loan processing complete!"}, kShelvesPhase}),
       {"1", "1", "0", "0", "0"}},
      {"Status: Processing Books...",
       notKnownWhetherStored("Book titles"),
       joined({kLoansPhase,
               {"Status: Borrower and loan processing complete!"},
               kShelvesPhase,
               {"Status: helf processing complete!"},
               kBooksPhase}),
       {"1", "1", "1", "1", "0"}},
      {"Status: Processing Music...",
       notKnownWhetherStored("Music titles"),
       joined({kLoansPhase,
               {"Status: Borrower and loan processing complete!"},
               kShelvesPhase,
               {"Status: helf processing complete!"},
               kBooksPhase,
               {"Status: Book processing complete!"},
               kMusicPhase}),
       {"1", "1", "1", "1", "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cutAtPhase);
    emptyTables(db, "titles");
    statuses.clear();
    dialogs->shown.clear();
    onStatus = [&](const std::string& status) {
      if (status == c.cutAtPhase) {
        proxy->cutAtNextCommit();
      }
    };
    const int cutsBefore = proxy->commitsCut();

    window->DoExport();

    EXPECT_EQ(proxy->commitsCut(), cutsBefore + 1);
    EXPECT_EQ(dialogs->shown, Strings{"message: " + c.message});
    EXPECT_EQ(statuses, joined({c.statuses, {"Status: Ready"}}))
        << "no closing status for the phase, no final status";
    EXPECT_EQ(window->control<QProgressBar>("pBar").value(), 0);
    EXPECT_FALSE(window->lastExportSucceeded());
    EXPECT_FALSE(window->runInProgress());
    expectExportLockFreed(db);
    EXPECT_EQ(stored(), c.stored);
  }
}

// The server committed; only its answer was lost. The message must not say the rows are lost.
TEST_F(ConnectionFaultsTest, ACommitWhoseAnswerNeverCameIsReportedAsNotKnownToBeStored) {
  VT_REQUIRE_MYSQL();
  useStore();
  onStatus = [&](const std::string& status) {
    if (status == "Status: Processing Books...") {
      proxy->cutAtNextCommit(TcpProxy::Cut::BeforeTheAnswer);
    }
  };

  window->DoExport();

  EXPECT_EQ(dialogs->shown, Strings{"message: " + notKnownWhetherStored("Book titles")});
  EXPECT_EQ(stored(), (Strings{"1", "1", "1", "1", "3"})) << "the books are in the database";
  EXPECT_EQ(statuses.back(), "Status: Ready");
  EXPECT_FALSE(window->lastExportSucceeded()) << "a command-line run ends with 1";
}

TEST_F(ConnectionFaultsTest, AConnectionClosedByTheServerWhileAQuestionIsOpenLosesThePhase) {
  VT_REQUIRE_MYSQL();
  useStore(/*failingBook=*/true);
  const Strings beforeBooks = joined({kLoansPhase,
                                      {"Status: Borrower and loan processing complete!"},
                                      kShelvesPhase,
                                      {"Status: helf processing complete!"}});
  struct Case {
    const char* what;
    std::deque<bool> answers;
    std::size_t questions;
    Strings statuses;
    const char* message;
  };
  const Case cases[] = {
      {"answered No: the phase ends at once",
       {false},
       1,
       joined({beforeBooks, {"Status: Processing Books...", "Status: Processing Book... 2"}}),
       "The Book titles were not stored: Lost connection to server during query"},
      // The next title's save finds the connection gone and asks again; No ends the phase, and
      // the commit finds the connection closed since.
      {"answered Yes, then No",
       {true, false},
       2,
       joined({beforeBooks,
               {"Status: Processing Books...", "Status: Processing Book... 2",
                "Status: Processing Book... 3"}}),
       "The Book titles were not stored: Server has gone away"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    emptyTables(db, "titles");
    statuses.clear();
    dialogs->shown.clear();
    dialogs->messages.clear();
    dialogs->questions.clear();
    dialogs->answers = c.answers;
    bool killed = false;
    // What the server's wait_timeout does to a connection idle for too long.
    dialogs->whileAsking = [&](const std::string&) {
      if (!killed) {
        const std::string name = ExportLock::nameFor(db.name());
        db.exec("KILL " + db.scalar("SELECT IS_USED_LOCK('" + name + "')"));
        expectExportLockFreed(db);
        killed = true;
      }
    };

    window->DoExport();

    EXPECT_EQ(dialogs->questions.size(), c.questions);
    ASSERT_EQ(dialogs->messages.size(), 1u) << "the one message of the lost phase";
    EXPECT_EQ(dialogs->messages[0], c.message);
    EXPECT_EQ(statuses, joined({c.statuses, {"Status: Ready"}}))
        << "no closing status for the phase, no final status";
    EXPECT_EQ(stored(), (Strings{"1", "1", "1", "1", "0"}))
        << "the phases before it were committed; the first book is gone with the phase";
  }
}

TEST_F(ConnectionFaultsTest, AServerThatStopsAnsweringFailsTheStatementInsteadOfHangingTheRun) {
  VT_REQUIRE_MYSQL();
  useStore();
  checkLoans(false);
  checkShelves(false);
  struct Case {
    const char* stallAt;  // a row status
    Strings questions;
    const char* message;
    Strings statuses;
  };
  const Case cases[] = {
      // Before the phase's titles go to the server: the first title's save fails.
      {"Status: Processing Books...",
       {"There was an error saving the item. Server has gone away Do you want to continue?"},
       "The Book titles were not stored: Server has gone away",
       {"Status: Processing Books..."}},
      {"Status: Processing Book... 4",
       {},
       "The Book titles were not stored: Lost connection to server during query",
       kBooksPhase},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stallAt);
    statuses.clear();
    dialogs->shown.clear();
    dialogs->messages.clear();
    dialogs->questions.clear();
    onStatus = [&](const std::string& status) {
      if (status == "Status: Processing Books...") {
        // The run's connection, opened again with timeouts short enough for a test. (The lock
        // it held goes with the old session; this test does not need it.)
        MySqlConnection& connection = modMain::mysql();
        connection.readTimeout = connection.writeTimeout = std::chrono::seconds(1);
        ASSERT_TRUE(connection.Connect()) << connection.errorMessage();
      }
      if (status == c.stallAt) {
        proxy->stall();
      }
    };

    window->DoExport();  // returns instead of waiting for the server for ever

    proxy->resume();
    EXPECT_EQ(dialogs->questions, c.questions);
    EXPECT_EQ(dialogs->messages, Strings{c.message});
    EXPECT_EQ(statuses, joined({c.statuses, {"Status: Ready"}}))
        << "no closing status for the phase, no final status";
    EXPECT_EQ(count("titles"), "0");
  }
}

}  // namespace
}  // namespace vt::test
