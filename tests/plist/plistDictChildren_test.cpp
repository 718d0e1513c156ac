/*
 * Tests how a plistDict node holds its children: arrays whose elements are keyed by position,
 * dicts keyed by name, removal by index or by key, and a cursor that walks the entries. The
 * fixture builds a document in a temporary directory, with an empty array named list under its
 * root. Each test works on that root and list and checks failures through the document's error
 * flag and message. Nested nodes report into that same document. Some tests save the file and read
 * it into a fresh document, to see what the writer really put on disk.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>

#include "platform/Date.h"
#include "plist/plist.h"
#include "support/PlistText.h"
#include "support/TempDir.h"

namespace vt::test {
namespace {

class PlistChildrenTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so dir exists before document opens a path
  // inside it, and root can bind to the root that document has just made. Reordering the fields
  // would hand document a TempDir that is not yet built.
  PlistChildrenTest() : document(dir / "children.plist"), root(*document.root) {
    root.AddArray("list");
    // The pointer is looked up after AddArray. Tests that remove and re-add list must fetch it
    // again, because the old node is gone.
    list = root.child("list");
  }

  // Checks both the flag and the exact text. The tests expect a later successful call to leave the
  // flag false again.
  void expectReport(const std::string& message) {
    EXPECT_TRUE(document.error);
    EXPECT_EQ(document.errorMessage, message);
  }

  // The node as the writer writes it, read back by a fresh document.
  std::string describeAfterSaveAndLoad() {
    // Writes to the same children.plist that the fresh document below opens, so the string shows
    // the file's content rather than the in-memory tree.
    document.Save();
    plist reread(dir / "children.plist");
    return describe(*reread.root);
  }

  // Keep this order: document's initialiser uses dir, and root's uses document.
  TempDir dir;
  plist document;
  plistDict& root;
  plistDict* list = nullptr;
};

// Each appended element is keyed by its position as text, "0", "1", "2".
TEST_F(PlistChildrenTest, AppendingNumbersTheElements) {
  list->AppendString("a");
  list->AppendString("b");
  list->AppendString("c");
  EXPECT_EQ(describe(*list), "{0:string=a;1:string=b;2:string=c;}");
  // indexOf holds the last index used (2 after three appends), while count() gives the number of
  // elements (3).
  EXPECT_EQ(list->indexOf, 2);
  EXPECT_EQ(list->count(), 3);
  EXPECT_FALSE(document.error);

  list->AppendInteger(-5);
  list->AppendBoolean(false);
  list->AppendDouble(0.5);
  list->AppendData("QQ==");
  // The date is built from local fields, yet describe shows it in the Z form, and sqlDateTime
  // gives the space-separated form with the same fields.
  list->AppendDate(Date::fromLocalFields(2008, 3, 5, 9, 7, 3));
  EXPECT_EQ(describe(*list),
            "{0:string=a;1:string=b;2:string=c;3:integer=-5;4:boolean=false;5:double=0.5;"
            "6:data=QQ==;7:date=2008-03-05T09:07:03Z;}");
  // Elements are addressed by their index as a key string.
  EXPECT_EQ(list->GetDate("7")->sqlDateTime(), "2008-03-05 09:07:03");
}

// Appending to a dict reports "Not an array" and adds nothing, whatever the kind of value
// appended.
TEST_F(PlistChildrenTest, AppendingToADictChangesNothing) {
  root.AppendString("x");
  expectReport("Not an array");
  root.AppendDict();
  root.AppendArray();
  EXPECT_FALSE(root.CheckArray());
  EXPECT_EQ(describe(root), "{list:array{};}");
  EXPECT_TRUE(list->CheckArray());
  EXPECT_FALSE(document.error);
}

// index(i) returns the container element at position i; it gives nullptr for a scalar element and
// for a negative index.
TEST_F(PlistChildrenTest, ContainersInArraysAndDicts) {
  list->AppendString("scalar");
  list->AppendDict();
  list->AppendArray();
  EXPECT_EQ(list->index(0), nullptr);
  ASSERT_NE(list->index(1), nullptr);
  EXPECT_EQ(list->index(1)->parent, list);
  // An appended dict carries an empty name, while an appended array is named by its position.
  EXPECT_EQ(list->index(1)->name, "");
  EXPECT_EQ(list->index(2)->name, "2");
  EXPECT_EQ(list->index(-1), nullptr);
  list->index(2)->AppendInteger(1);
  list->index(1)->SetString("k", "v");
  EXPECT_EQ(describe(*list), "{0:string=scalar;1:dict{k:string=v;};2:array{0:integer=1;};}");

  // Children report into the same document.
  list->index(1)->GetString("missing");
  expectReport("Key missing does not exist");

  // AddArray returns true when it adds the key. For a key already present it returns false,
  // reports, and leaves the existing entry.
  EXPECT_TRUE(root.AddArray("second"));
  EXPECT_EQ(root.child("second")->name, "second");
  EXPECT_FALSE(root.AddArray("second"));
  expectReport("Array exists: second already exists");

  // A key that already holds a scalar blocks AddChild in the same way a key holding a dict does.
  root.SetString("text", "t");
  root.AddChild("text");
  expectReport("Child exists: text already exists");
  root.AddChild("sub");
  root.AddChild("sub");
  expectReport("Child exists: sub already exists");
  // Entries appear in the order they were added, dicts, arrays and scalars mixed.
  EXPECT_EQ(describe(root),
            "{list:array{0:string=scalar;1:dict{k:string=v;};2:array{0:integer=1;};};"
            "second:array{};text:string=t;sub:dict{};}");
}

// A key that stands twice in a file counts with its last value, in the place where it stood
// first, as a property-list reader takes it; the node holds one child for it, never two.
TEST_F(PlistChildrenTest, AKeyTwiceInAFileHoldsOnlyItsLastValue) {
  const auto file = dir.write("twice.plist", defaultPlistHeader() +
                                                 "\t<key>a</key>\n\t<dict>\n\t\t<key>n</key>\n"
                                                 "\t\t<integer>1</integer>\n\t</dict>\n"
                                                 "\t<key>b</key>\n\t<string>between</string>\n"
                                                 "\t<key>a</key>\n\t<dict>\n\t\t<key>n</key>\n"
                                                 "\t\t<integer>2</integer>\n\t</dict>\n"
                                                 "\t<key>b</key>\n\t<array/>\n</dict>\n</plist>\n");
  plist twice(file);
  plistDict& twiceRoot = *twice.root;
  EXPECT_FALSE(twice.unreadable()) << twice.errorMessage;
  // a keeps its first place but takes the second dict; b ends up an array.
  EXPECT_EQ(describe(twiceRoot), "{a:dict{n:integer=2;};b:array{};}");
  EXPECT_EQ(twiceRoot.values.size(), 0u) << "the string of b went with its entry";
  EXPECT_EQ(writtenLines(twiceRoot),
            "\t<key>a</key>\n\t<dict>\n\t\t<key>n</key>\n\t\t<integer>2</integer>\n\t</dict>\n"
            "\t<key>b</key>\n\t<array/>\n")
      << "each key saved once";

  // Removing a container entry drops the whole child, so child() no longer finds it.
  twiceRoot.Remove("a");
  EXPECT_EQ(twiceRoot.child("a"), nullptr);
  EXPECT_EQ(describe(twiceRoot), "{b:array{};}");
}

TEST_F(PlistChildrenTest, RemovingScalarElementsByIndex) {
  for (const char* text : {"a", "b", "c"}) {
    list->AppendString(text);
  }
  // 3 equals the count, so it is one past the last index; both 3 and -1 leave the list untouched.
  for (int outOfRange : {3, -1}) {
    list->Remove(outOfRange);
    expectReport("Subscript out of range");
  }
  // A key text starting with a minus sign is still taken as an index, and is out of range.
  list->Remove("-1");
  expectReport("Subscript out of range");
  EXPECT_EQ(list->count(), 3);

  // Removing an element shifts the later ones down by one, so c moves from 1 to 0.
  list->Remove(1);
  EXPECT_FALSE(document.error);
  EXPECT_EQ(describe(*list), "{0:string=a;1:string=c;}");
  list->AppendString("d");
  list->Remove("0");  // a text made of digits is an index
  EXPECT_EQ(describe(*list), "{0:string=c;1:string=d;}");
}

// The saved file keeps the renumbered order; the shifted elements do not come back at their old
// positions after a reload.
TEST_F(PlistChildrenTest, RemovingFromTheMiddleKeepsTheOrder) {
  for (const char* text : {"a", "b", "c", "d", "e"}) {
    list->AppendString(text);
  }
  list->Remove(1);
  EXPECT_EQ(describe(*list), "{0:string=a;1:string=c;2:string=d;3:string=e;}");
  EXPECT_EQ(describeAfterSaveAndLoad(),
            "{list:array{0:string=a;1:string=c;2:string=d;3:string=e;};}");
}

// Five mixed elements; each case removes one position, and every container after it must move down
// with its own entries.
TEST_F(PlistChildrenTest, RemovingByIndexMovesContainersWithTheirContent) {
  // 0: "s0", 1: dict{a}, 2: array[x], 3: "s3", 4: dict{b}
  const struct {
    int index;
    const char* expected;
  } cases[] = {
      {0, "{0:dict{a:integer=1;};1:array{0:string=x;};2:string=s3;3:dict{b:integer=2;};}"},
      {1, "{0:string=s0;1:array{0:string=x;};2:string=s3;3:dict{b:integer=2;};}"},
      {2, "{0:string=s0;1:dict{a:integer=1;};2:string=s3;3:dict{b:integer=2;};}"},
      {3, "{0:string=s0;1:dict{a:integer=1;};2:array{0:string=x;};3:dict{b:integer=2;};}"},
      {4, "{0:string=s0;1:dict{a:integer=1;};2:array{0:string=x;};3:string=s3;}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    // Rebuilding list for each case gives every removal the same five elements to start from.
    root.Remove("list");
    root.AddArray("list");
    list = root.child("list");
    list->AppendString("s0");
    list->AppendDict();
    list->index(1)->SetInteger("a", 1);
    list->AppendArray();
    list->index(2)->AppendString("x");
    list->AppendString("s3");
    list->AppendDict();
    list->index(4)->SetInteger("b", 2);

    list->Remove(c.index);
    EXPECT_FALSE(document.error) << document.errorMessage;
    EXPECT_EQ(describe(*list), c.expected);
    // The reloaded root wraps the expected elements in the list entry.
    EXPECT_EQ(describeAfterSaveAndLoad(), std::string("{list:array") + c.expected + ";}");
  }
}

// Removing by key takes a scalar out of values and a container out of the children; any other
// entry stays.
TEST_F(PlistChildrenTest, RemovingByKey) {
  root.SetString("scalar", "s");
  root.AddChild("sub");
  root.child("sub")->SetString("k", "v");

  root.Remove("scalar");
  EXPECT_FALSE(root.values.contains("scalar"));
  EXPECT_NE(root.child("sub"), nullptr);
  EXPECT_NE(root.child("list"), nullptr);

  root.Remove("sub");
  EXPECT_EQ(root.child("sub"), nullptr);
  EXPECT_EQ(writtenLines(root), "\t<key>list</key>\n\t<array/>\n");

  // A key that is not present changes nothing and reports nothing the test needs.
  root.Remove("not there");
  EXPECT_EQ(describe(root), "{list:array{};}");

  // A key made only of digits is taken as an index. On the root, which is no array, the removal
  // reports and the entry "007" survives.
  root.SetString("007", "digits");
  root.Remove("007");  // digits are an index, and the root is no array
  expectReport("Not an array");
  root.Remove(0);
  expectReport("Not an array");
  EXPECT_EQ(root.GetString("007"), "digits");
}

// Each step moves the cursor (or reads the key, which moves it past the end) and then checks
// the position, `eof` and, for a read, the key.
enum class CursorMove { First, Next, Last, Key };

// One step for walk: a move or a key read, then the currentIndex and eof values expected right
// after it.
struct CursorStep {
  CursorMove move;
  std::int32_t position;
  bool eof;
  const char* key = nullptr;  // for CursorMove::Key
};

// Runs each step and, after every step, key reads included, compares currentIndex and eof. Steps
// are numbered from 1 in the trace.
void walk(plistDict& node, std::initializer_list<CursorStep> steps) {
  int number = 0;
  for (const CursorStep& step : steps) {
    SCOPED_TRACE("step " + std::to_string(++number));
    switch (step.move) {
      case CursorMove::First:
        node.MoveFirst();
        break;
      case CursorMove::Next:
        node.MoveNext();
        break;
      case CursorMove::Last:
        node.MoveLast();
        break;
      case CursorMove::Key:
        EXPECT_EQ(node.CurrentKey(), step.key);
        break;
    }
    EXPECT_EQ(node.currentIndex, step.position);
    EXPECT_EQ(node.eof, step.eof);
  }
}

// The positions count the children and the scalar values together: list, a child, is at 0, then b
// and a in the order they were set.
TEST_F(PlistChildrenTest, Cursor) {
  using enum CursorMove;
  {
    SCOPED_TRACE("a node without entries");
    // On an empty node, reading the key yields "" and sets eof. MoveLast gives -1, one less than
    // the count of 0, and MoveNext from 0 sets eof at once.
    walk(*list, {{Key, 0, true, ""},
                 {First, 0, false},
                 {Last, -1, false},
                 {Key, 0, true, ""},
                 {First, 0, false},
                 {Next, 0, true}});
  }
  {
    SCOPED_TRACE("three entries, visited in the order of their keys");
    root.SetString("b", "1");
    root.SetString("a", "2");
    EXPECT_FALSE(root.eof);
    walk(root, {{Last, 2, false},  // MoveLast leaves eof as it is: false here
                {Key, 2, false, "a"},
                {First, 0, false},
                {Key, 0, false, "list"},
                {Next, 1, false},
                {Key, 1, false, "b"},
                {Next, 2, false},
                {Next, 0, true},  // past the last key
                {Key, 0, true, "list"},
                {Next, 1, true},  // only MoveFirst clears eof
                {Key, 1, true, "b"},
                {Last, 2, true},  // ... and MoveLast keeps it true
                {Key, 2, true, "a"},
                {First, 0, false}});
  }
}

}  // namespace
}  // namespace vt::test
