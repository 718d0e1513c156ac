#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "platform/Date.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "plist/LineReader.h"
#include "plist/plist.h"
#include "support/PlistText.h"
#include "support/TempDir.h"

namespace vt::test {
namespace {

// Every type, nested dicts and arrays, empty containers, arrays in dicts and dicts in arrays.
void fillWithEveryKind(plistDict& root) {
  root.SetString("name", "Vellumtide <&amp;> library");
  root.SetString("key with blanks", "  leading blanks stay");
  root.SetString("empty text", "");
  root.SetInteger("port", 3306);
  root.SetInteger("negative", -12);
  root.SetDouble("ratio", 2.5);
  root.SetBoolean("yes", true);
  root.SetBoolean("no", false);
  root.SetDate("when", Date::fromLocalFields(2008, 3, 5, 9, 7, 3));
  root.SetData("blob", "AAECAwQ=");
  root.AddChild("emptyDict");
  root.AddArray("emptyArray");
  root.AddChild("nested");
  plistDict& nested = *root.child("nested");
  nested.SetString("inner", "text");
  nested.AddArray("list");
  plistDict& list = *nested.child("list");
  list.AppendString("first");
  list.AppendDict();
  list.index(1)->SetInteger("inDictInArray", 7);
  list.AppendDict();  // an empty dict inside an array
  list.AppendArray();
  list.index(3)->AppendBoolean(true);
  list.index(3)->AppendData("ZGF0YQ==");
  list.AppendDate(Date::fromLocalFields(1999, 12, 31, 23, 59, 58));
  list.AppendDouble(-0.25);
  root.SetString("last", "after the containers");
}

TEST(PlistReadWriteTest, TreeOfEveryKindRoundTripsAndSavesIdenticalBytes) {
  TempDir dir;
  const auto file = dir / "Settings.plist";
  std::string expected;
  {
    plist document(file);
    fillWithEveryKind(*document.root);
    expected = describe(*document.root);
    document.Save();
    ASSERT_FALSE(document.error) << document.errorMessage;
  }
  const std::string firstBytes = readFile(file);

  plist reread(file);
  EXPECT_FALSE(reread.error) << reread.errorMessage;
  EXPECT_EQ(describe(*reread.root), expected);
  reread.Save();
  EXPECT_FALSE(reread.error);
  EXPECT_EQ(readFile(file), firstBytes);
}

TEST(PlistReadWriteTest, WriterIndentsWithTabsAndWritesEveryForm) {
  TempDir dir;
  plist document(dir / "x.plist");
  plistDict& root = *document.root;
  root.SetString("k", "v");
  EXPECT_EQ(writtenLines(root), "\t<key>k</key>\n\t<string>v</string>\n");

  root.AddChild("d");
  root.child("d")->SetInteger("n", 1);
  root.AddChild("e");
  root.AddArray("a");
  root.child("a")->AppendData("QUJD");
  root.SetBoolean("b", true);
  root.values.set("b", "TRUE");  // anything but "true" is false
  EXPECT_EQ(writtenLines(root),
            "\t<key>k</key>\n\t<string>v</string>\n"
            "\t<key>d</key>\n\t<dict>\n\t\t<key>n</key>\n\t\t<integer>1</integer>\n\t</dict>\n"
            "\t<key>e</key>\n\t<dict/>\n"
            "\t<key>a</key>\n\t<array>\n\t\t<data>\n\t\tQUJD\n\t\t</data>\n\t</array>\n"
            "\t<key>b</key>\n\t<false/>\n");
}

// Each body follows the default header; the expected text is describe() of the root.
struct ReadCase {
  const char* what;
  const char* body;
  const char* expected;
};

const ReadCase kReadCases[] = {
    {"one-line values and a key with blanks",
     "\t<key>My key</key>\n\t<string> a b </string>\n\t<key>n</key>\n\t<integer>42</integer>\n"
     "</dict>\n</plist>\n",
     "{My key:string= a b ;n:integer=42;}"},
    {"a key line without its end tag takes the rest of the line",
     "\t<key>open\n\t<string>x</string>\n</dict>\n", "{open:string=x;}"},
    {"a multi-line string keeps a carriage return after every line",
     "\t<key>s</key>\n\t<string>first\n\t\tsecond\n\tthird</string>\n"
     "\t<key>t</key>\n\t<string>one\n\n\t\ntwo\n\t</string>\n</dict>\n",
     "{s:string=first\rsecond\rthird\r;t:string=one\r\r\rtwo\r;}"},
    {"text after a '>' on the first line of a multi-line value is kept",
     "\t<key>s</key>\n\t<string>a>b\nc</string>\n</dict>\n", "{s:string=a>b\rc\r;}"},
    {"data lines are joined without separator",
     "\t<key>d</key>\n\t<data>\n\tAAAA\n\n\tBBBB\n\t</data>\n</dict>\n", "{d:data=AAAABBBB;}"},
    {"empty lines and lines without '>' between entries are ignored",
     "\n\t\n\t<key>a</key>\n\tnoise\n\n\t<true/>\n</dict>\n", "{a:boolean=true;}"},
    {"array entries take the keys 0, 1, 2 however many lines each spans",
     "\t<key>list</key>\n\t<array>\n\t\t<string>a</string>\n\t\t<data>\n\t\txx\n\t\t</data>\n"
     "\t\t<true/>\n\t</array>\n</dict>\n",
     "{list:array{0:string=a;1:data=xx;2:boolean=true;};}"},
    {"self-closing containers read back without entries",
     "\t<key>e</key>\n\t<dict/>\n\t<key>f</key>\n\t<array/>\n\t<key>g</key>\n"
     "\t<string>after</string>\n</dict>\n",
     "{e:dict{};f:array{};g:string=after;}"},
    {"a self-closing scalar is an empty value",
     "\t<key>e</key>\n\t<string/>\n\t<key>f</key>\n\t<string>x</string>\n</dict>\n",
     "{e:string=;f:string=x;}"},
    {"a value is cut at its own closing text; an escaped one is part of the value",
     "\t<key>cut</key>\n\t<string>a</stringy</string>\n"
     "\t<key>kept</key>\n\t<string>a&lt;/string&gt;b <c></string>\n</dict>\n",
     "{cut:string=a;kept:string=a</string>b <c>;}"},
    {"entities and character references are decoded in keys and values, once",
     "\t<key>a&amp;b&#60;&#x3e;&#X3E;</key>\n"
     "\t<string>&lt;&gt;&amp;&quot;&apos; &#233;&#xE9;&#x1F600; &amp;lt;</string>\n"
     "\t<key>d</key>\n\t<data>\n\tQQ&#61;&#61;\n\t</data>\n</dict>\n",
     "{a&b<>&#X3E;:string=<>&\"' \xC3\xA9\xC3\xA9\xF0\x9F\x98\x80 &lt;;d:data=QQ==;}"},
    {"unknown and malformed references stay as written",
     "\t<key>&nbsp;</key>\n"
     "\t<string>&amp &#; &#x; &#12a; &#0; &#xD800; &#x110000; &#99999999999; & ;&lt</string>\n"
     "</dict>\n",
     "{&nbsp;:string=&amp &#; &#x; &#12a; &#0; &#xD800; &#x110000; &#99999999999; & ;&lt;}"},
    {"a key that decodes to the end tag does not end the node",
     "\t<key>&lt;/dict&gt;</key>\n\t<string>x</string>\n\t<key>b</key>\n\t<true/>\n</dict>\n",
     "{</dict>:string=x;b:boolean=true;}"},
    {"a multi-line value is decoded and its later lines keep their blanks",
     "\t<key>s</key>\n\t<string>x &amp;\n\t  y &lt;\n   <!-- data, not a comment -->\n"
     "\t\t  </string>\n</dict>\n",
     "{s:string=x &\r  y <\r   <!-- data, not a comment -->\r  \r;}"},
    {"lines indented with blanks read like tab-indented ones",
     "  <key>a</key>\n  <string>x</string>\n  <key>n</key>\n  <dict>\n    <key>b</key>\n"
     "    <true/>\n  </dict>\n \t <key>l</key>\n\t  <array>\n    <integer>1</integer>\n"
     "    <array/>\n  </array>\n  <key>c</key>\n  <string> y </string>\n  </dict>\n"
     "\t<key>after the end</key>\n\t<string>not read</string>\n",
     "{a:string=x;n:dict{b:boolean=true;};l:array{0:integer=1;1:array{};};c:string= y ;}"},
    {"comment lines are skipped, one spread over several lines too",
     "\t<!-- one line -->\n\t<key>a</key>\n  <!-- spread\n\t<key>b</key>\n\t<string>no</string>\n"
     "  -->\n\t<string>x</string>\n<!-- a --> <!-- b -->  <key>c</key>\n\t<!---->\n"
     "\t<true/>\n\t<key>l</key>\n\t<array>\n\t\t<!-- first -->\n\t\t<string>0</string>\n"
     "\t\t<!-- between\n-->\n\t\t<string>1</string>\n\t<!-- before the end tag -->\n"
     "\t</array>\n<!-- last --></dict>\n\t<key>after the end</key>\n\t<true/>\n",
     "{a:string=x;c:boolean=true;l:array{0:string=0;1:string=1;};}"},
    {"the end tag inside a value ends the node; later lines are not read",
     "\t<key>a</key>\n\t<string>one\n</dict>\n\t<key>b</key>\n\t<string>x</string>\n",
     "{a:string=<none>;}"},
};

TEST(PlistReadWriteTest, ReaderFormsAndQuirks) {
  TempDir dir;
  const struct {
    const char* name;
    const char* ending;
  } endings[] = {{"LF", "\n"}, {"CRLF", "\r\n"}, {"CR", "\r"}};
  for (const auto& c : kReadCases) {
    for (const auto& ending : endings) {
      SCOPED_TRACE(std::string(c.what) + " (" + ending.name + ")");
      const std::string text = replaceAll(defaultPlistHeader() + c.body, "\n", ending.ending);
      plist document(dir.write("case.plist", text));
      EXPECT_FALSE(document.error) << document.errorMessage;
      EXPECT_EQ(describe(*document.root), c.expected);
    }
  }
}

// A node whose stream runs out before its end tag keeps what it read and says that it met no end
// tag, so its document can tell a cut file from a whole one.
TEST(PlistReadWriteTest, AStreamThatEndsBeforeTheEndTagKeepsWhatWasRead) {
  struct Case {
    const char* what;
    const char* body;
    const char* expected;
    bool endTagRead;
  };
  const Case cases[] = {
      {"cut inside a nested dict",
       "\t<key>a</key>\n\t<string>x</string>\n\t<key>n</key>\n\t<dict>\n\t\t<key>b</key>\n"
       "\t\t<integer>1</integer>\n",
       "{a:string=x;n:dict{b:integer=1;};}", false},
      {"a value cut off by the end of the stream has no value text",
       "\t<key>a</key>\n\t<string>x\n", "{a:string=<none>;}", false},
      {"nothing after the <dict> line", "", "{}", false},
      {"closed", "\t<key>a</key>\n\t<true/>\n</dict>\n", "{a:boolean=true;}", true},
      {"closed inside a value", "\t<key>a</key>\n\t<string>one\n</dict>\n", "{a:string=<none>;}",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    plist document(dir / "none.plist");
    std::istringstream text(c.body);
    LineReader lines(text);
    plistDict node;
    node.Load(&lines, "root", false, nullptr, &document, true);
    EXPECT_EQ(describe(node), c.expected);
    EXPECT_EQ(node.endTagRead(), c.endTagRead);
  }
}

// Keys and values that hold markup, references or other characters that XML gives a meaning.
TEST(PlistReadWriteTest, WriterEscapesMarkupAndEveryTextReadsBackAsItWas) {
  TempDir dir;
  plist document(dir / "x.plist");
  plistDict& root = *document.root;
  root.SetString("p<w&d>", "p<w&d> \"'");
  root.AddArray("a&b");
  root.child("a&b")->AppendData("<&>");
  EXPECT_EQ(writtenLines(root),
            "\t<key>p&lt;w&amp;d&gt;</key>\n\t<string>p&lt;w&amp;d&gt; \"'</string>\n"
            "\t<key>a&amp;b</key>\n\t<array>\n\t\t<data>\n\t\t&lt;&amp;&gt;\n\t\t</data>\n"
            "\t</array>\n");

  const std::string texts[] = {"p<w&d",
                               "&amp;",
                               "&amp;lt;",
                               "&#38;",
                               "</string>",
                               "a</key>",
                               "</dict>",
                               "<!-- not a comment -->",
                               "  leading and trailing blanks  ",
                               "a > b < c & d",
                               "\"double\" and 'single'",
                               "B\xC3\xBC"
                               "cher \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
                               "&",
                               ""};
  const auto file = dir / "texts.plist";
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::filesystem::remove(file);
    {
      plist written(file);
      written.root->SetString("before", "b");
      written.root->SetString("value", text);
      if (!text.empty()) {
        written.root->SetString(text, "as a key");
      }
      written.root->SetString("after", "a");
      written.Save();
      ASSERT_FALSE(written.error) << written.errorMessage;
    }
    plist reread(file);
    EXPECT_FALSE(reread.error) << reread.errorMessage;
    EXPECT_EQ(describe(*reread.root), "{before:string=b;value:string=" + text + ";" +
                                          (text.empty() ? "" : text + ":string=as a key;") +
                                          "after:string=a;}");
  }
}

TEST(PlistReadWriteTest, KeyLineInsideMultiLineValueMovesTheValue) {
  TempDir dir;
  plist document(dir.write("k.plist", defaultPlistHeader() +
                                          "\t<key>a</key>\n\t<string>one\n\t<key>b</key>\n"
                                          "\ttwo</string>\n</dict>\n"));
  plistDict& root = *document.root;
  EXPECT_EQ(root.GetType("a"), "string");
  EXPECT_FALSE(root.values.contains("a"));
  EXPECT_EQ(root.values.at("b"), "one\rtwo\r");
  EXPECT_FALSE(root.types.contains("b"));
}

TEST(PlistReadWriteTest, EntryWithoutValueTextIsWrittenEmpty) {
  TempDir dir;
  const auto file = dir.write("cut.plist", defaultPlistHeader() +
                                               "\t<key>a</key>\n\t<string>never closed\n"
                                               "</dict>\n");
  plist document(file);
  document.Save();
  EXPECT_FALSE(document.error) << document.errorMessage;
  EXPECT_EQ(readFile(file),
            defaultPlistHeader() + "\t<key>a</key>\n\t<string></string>\n</dict>\n</plist>\n");
}

TEST(PlistReadWriteTest, LoadWithoutStreamIsAnAbsentObject) {
  TempDir dir;
  plist document(dir / "none.plist");
  plistDict node;
  EXPECT_THROW(node.Load(nullptr, "x", false, nullptr, &document, true), AbsentObjectError);
}

}  // namespace
}  // namespace vt::test
