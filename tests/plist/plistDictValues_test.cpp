/*
 * Tests how a plist document's root dictionary stores typed values as text and how it reports
 * problems through the document's error flag and message. Each test gets a fresh document on a
 * temporary path where no file exists, so the root starts empty. Text reads of absent keys, type
 * mismatches and failed setters report and return a default value. Typed reads of absent keys
 * instead throw KeyNotFoundError and leave the state untouched. A dictionary with no document
 * throws AbsentObjectError wherever it would report.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/Date.h"
#include "platform/Errors.h"
#include "plist/plist.h"
#include "support/TempDir.h"

namespace vt::test {
namespace {

// A document whose root starts empty and whose error state starts clear.
class PlistValuesTest : public ::testing::Test {
 protected:
  // The path does not exist yet, so constructing the document sets error with a "does not exist"
  // message. The body clears that state so each test starts with no report. dir is declared before
  // document, so it is built first, and root binds to the root the document already holds.
  PlistValuesTest() : document(dir / "values.plist"), root(*document.root) {
    document.error = false;
    document.errorMessage.clear();
  }

  // The message checked is the one from the most recent report, because each report replaces the
  // one before.
  void expectReport(const std::string& message) {
    EXPECT_TRUE(document.error);
    EXPECT_EQ(document.errorMessage, message);
  }
  // Streaming the message shows what was reported if the flag is set unexpectedly.
  void expectNoReport() {
    EXPECT_FALSE(document.error) << document.errorMessage;
    EXPECT_EQ(document.errorMessage, "");
  }

  TempDir dir;
  plist document;
  plistDict& root;
};

// The second report replaces the first message, so each expectation sees only its own report.
TEST_F(PlistValuesTest, MissingTextKeyReadsEmptyAndReports) {
  EXPECT_EQ(root.GetString("mysqlUser"), "");
  expectReport("Key mysqlUser does not exist");
  EXPECT_EQ(root.GetData("blob"), "");
  expectReport("Key blob does not exist");
}

// Runs once with a clear state and once with an earlier report, showing that the throwing getters
// change neither the flag nor the message.
TEST_F(PlistValuesTest, MissingTypedKeyRaisesTheLookupErrorAndLeavesTheErrorState) {
  for (bool earlierError : {false, true}) {
    SCOPED_TRACE(earlierError);
    document.error = earlierError;
    document.errorMessage = earlierError ? "earlier" : "";
    EXPECT_THROW(root.GetInteger("mysqlPort"), KeyNotFoundError);
    EXPECT_THROW(root.GetBoolean("blExportBooks"), KeyNotFoundError);
    EXPECT_THROW(root.GetDouble("ratio"), KeyNotFoundError);
    EXPECT_THROW(root.GetDate("when"), KeyNotFoundError);
    EXPECT_THROW(root.GetType("what"), KeyNotFoundError);
    EXPECT_EQ(document.error, earlierError);
    EXPECT_EQ(document.errorMessage, earlierError ? "earlier" : "");
  }
}

// An integer is stored in values as decimal text, and its type name is stored in types.
TEST_F(PlistValuesTest, IntegersAndDoubles) {
  root.SetInteger("mysqlPort", 3306);
  EXPECT_EQ(root.GetType("mysqlPort"), "integer");
  EXPECT_EQ(root.values.at("mysqlPort"), "3306");
  EXPECT_EQ(root.GetInteger("mysqlPort"), 3306);
  expectNoReport();

  root.SetDouble("ratio", 2.5);
  EXPECT_EQ(root.GetDouble("ratio"), 2.5);
  // Reading 2.5 as an integer gives 2: the fraction is dropped.
  EXPECT_EQ(root.GetInteger("ratio"), 2);
  root.SetInteger("fraction", 7.75);  // not rounded before it is stored
  EXPECT_EQ(root.values.at("fraction"), "7.75");

  root.SetString("digits", "42");
  // A string-typed value made of digits reads as an integer without a report.
  EXPECT_EQ(root.GetInteger("digits"), 42);
  expectNoReport();
  // Beyond a double's range: too small is zero, too large is held at the end of the range.
  root.values.set("tiny", "1e-400");
  // Setting values and types directly stores text that no setter would produce.
  root.types.set("tiny", "integer");
  EXPECT_EQ(root.GetInteger("tiny"), 0);
  root.values.set("huge", "1e400");
  root.types.set("huge", "integer");
  // 2147483647 is the largest 32-bit signed integer.
  EXPECT_EQ(root.GetInteger("huge"), 2147483647);
  // A setter aimed at a key of another type stores nothing: value and type stay, and a mismatch is
  // reported.
  root.SetInteger("digits", 43);
  expectReport("Type Mismatch: digits is a string");
  EXPECT_EQ(root.values.at("digits"), "42");
  EXPECT_EQ(root.GetType("digits"), "string");
}

TEST_F(PlistValuesTest, Booleans) {
  root.SetBoolean("on", true);
  root.SetBoolean("off", false);
  EXPECT_EQ(root.values.at("off"), "false");
  EXPECT_TRUE(root.GetBoolean("on"));
  EXPECT_FALSE(root.GetBoolean("off"));
  expectNoReport();

  root.values.set("on", "yes");  // anything but "true" reads false, without a report
  EXPECT_FALSE(root.GetBoolean("on"));
  expectNoReport();

  // A string holding "true" is not a boolean, so the read gives false and reports.
  root.SetString("text", "true");
  EXPECT_FALSE(root.GetBoolean("text"));
  expectReport("Type Mismatch: text is a string");
  EXPECT_FALSE(root.GetBoolean("on"));  // a successful read does not clear the state
  expectReport("Type Mismatch: text is a string");
}

// A date is stored as text in the form "YYYY-MM-DDTHH:MM:SSZ", which GetString returns as is.
// Read-backs are compared through sqlDateTime.
TEST_F(PlistValuesTest, Dates) {
  const struct {
    Date date;
    const char* text;
  } cases[] = {{Date::fromLocalFields(2008, 3, 5, 9, 7, 3), "2008-03-05T09:07:03Z"},
               {Date::fromLocalFields(2010, 10, 31, 0, 0, 59), "2010-10-31T00:00:59Z"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    root.SetDate("when", c.date);
    EXPECT_EQ(root.GetString("when"), c.text);
    std::optional<Date> read = root.GetDate("when");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->sqlDateTime(), c.date.sqlDateTime());
    expectNoReport();
  }
  // Reading a date as a number gives -1, whereas a container gives 0.
  EXPECT_EQ(root.GetInteger("when"), -1);
  expectReport("Type Mismatch: when is a date");
  EXPECT_EQ(root.GetDouble("when"), -1);

  const struct {
    const char* text;
    const char* sql;
  } forms[] = {{"2001-02-03", "2001-02-03 00:00:00"},
               {"2001-02-03T04:05:06", "2001-02-03 04:05:06"},
               {"2001-02-03T04:05", "2001-02-03 04:05:00"}};
  for (const auto& form : forms) {
    SCOPED_TRACE(form.text);
    // Only the text changes, so the key keeps the date type, and these shorter forms still parse.
    // Missing time fields read as zero.
    root.values.set("when", form.text);
    std::optional<Date> read = root.GetDate("when");
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->sqlDateTime(), form.sql);
  }

  // Text that does not parse gives no date, and the report names both the key and its text.
  root.values.set("when", "March 2008");
  EXPECT_EQ(root.GetDate("when"), std::nullopt);
  expectReport("Could not create date object from when(March 2008)");
}

// AddChild and AddArray give a key a type but no entry in values. GetString therefore calls the
// key absent, while the typed getters report it by its type name.
TEST_F(PlistValuesTest, ContainersHaveNoValue) {
  root.AddChild("d");
  root.AddArray("a");
  EXPECT_EQ(root.GetString("d"), "");
  expectReport("Key d does not exist");
  EXPECT_EQ(root.GetInteger("d"), 0);
  expectReport("Illegal Type: d is a dict");
  EXPECT_EQ(root.GetDouble("a"), 0);
  expectReport("Illegal Type: a is a array");
  EXPECT_FALSE(root.GetBoolean("d"));
  expectReport("Type Mismatch: d is a dict");
  EXPECT_EQ(root.GetDate("a"), std::nullopt);
  expectReport("Illegal Type: a is a array");
  EXPECT_EQ(root.GetType("a"), "array");

  // The string setter does not replace a dict: the type stays, no value appears and the child
  // remains.
  root.SetString("d", "text");
  expectReport("Type Mismatch: d is a dict");
  EXPECT_EQ(root.GetType("d"), "dict");
  EXPECT_FALSE(root.values.contains("d"));
  EXPECT_NE(root.child("d"), nullptr);
}

// Overwriting a value of the same type clears the report left by the failed read, and the count
// stays at one.
TEST_F(PlistValuesTest, SettersOverwriteTheirOwnTypeAndClearTheState) {
  root.SetString("host", "localhost");
  root.GetString("missing");
  root.SetString("host", "db.example.org");
  expectNoReport();
  EXPECT_EQ(root.GetString("host"), "db.example.org");
  EXPECT_EQ(root.count(), 1);
}

// indexOf is -1 for a node that stands in no container. Calls that only look things up work. Calls
// that report or add an entry throw, and nothing is added.
TEST(PlistNodeWithoutDocumentTest, ReportingRaisesAnAbsentObject) {
  plistDict node;
  EXPECT_EQ(node.count(), 0);
  EXPECT_EQ(node.indexOf, -1);
  EXPECT_EQ(node.child("a"), nullptr);
  EXPECT_EQ(node.index(0), nullptr);
  EXPECT_THROW(node.GetString("a"), AbsentObjectError);
  EXPECT_THROW(node.SetString("a", "b"), AbsentObjectError);
  EXPECT_THROW(node.AppendString("a"), AbsentObjectError);
  EXPECT_EQ(node.count(), 0);
}

}  // namespace
}  // namespace vt::test
