/*
 * Tests reading and writing whole property-list files. A tree of every kind must read back as it
 * was and, saved again, give identical bytes. The writer's exact lines are pinned for each form,
 * with tab indentation and escaping. Tables of file bodies drive the reader: well-formed ones must
 * give a fixed describe() string under three line endings, and malformed ones must leave the
 * document unreadable with a message naming the line and the fault. Other tests call Load directly
 * on a PlistXmlReader stream cut short, or on no stream at all.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "platform/Date.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "plist/PlistXmlReader.h"
#include "plist/plist.h"
#include "support/PlistText.h"
#include "support/TempDir.h"

namespace vt::test {
namespace {

// Every type, nested dicts and arrays, empty containers, arrays in dicts and dicts in arrays.
void fillWithEveryKind(plistDict& root) {
  // A value holding markup characters and an entity-like text, which the writer must escape and
  // the reader must restore as they are.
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

// Saves from one document, then reads the file into a second one and saves that again. Equal
// describe strings show nothing was lost on reading, and equal bytes show reading then writing
// reproduces the file.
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

// Each nesting level adds one tab. A data value stands on its own line between its tags, indented
// like them.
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
  // An empty dict is written self-closing as <dict/>.
  EXPECT_EQ(writtenLines(root),
            "\t<key>k</key>\n\t<string>v</string>\n"
            "\t<key>d</key>\n\t<dict>\n\t\t<key>n</key>\n\t\t<integer>1</integer>\n\t</dict>\n"
            "\t<key>e</key>\n\t<dict/>\n"
            "\t<key>a</key>\n\t<array>\n\t\t<data>\n\t\tQUJD\n\t\t</data>\n\t</array>\n"
            "\t<key>b</key>\n\t<false/>\n");
}

// Each body follows the default header; the expected text is describe() of the root.
struct ReadCase {
  // Label shown in the trace when a case fails.
  const char* what;
  const char* body;
  const char* expected;
};

// String, number and date texts keep their white space exactly as written, while data drops all
// white space. Anything that is not an element, such as stray text, comments or processing
// instructions, is passed over between entries.
const ReadCase kReadCases[] = {
    {"one-line values and a key with blanks",
     "\t<key>My key</key>\n\t<string> a b </string>\n\t<key>n</key>\n\t<integer>42</integer>\n"
     "</dict>\n</plist>\n",
     "{My key:string= a b ;n:integer=42;}"},
    {"a string over several lines keeps its line breaks and indents",
     "\t<key>s</key>\n\t<string>first\n\t\tsecond\n\tthird</string>\n"
     "\t<key>t</key>\n\t<string>one\n\n\t\ntwo\n\t</string>\n</dict>\n</plist>\n",
     "{s:string=first\n\t\tsecond\n\tthird;t:string=one\n\n\t\ntwo\n\t;}"},
    {"a '>' in a value over several lines",
     "\t<key>s</key>\n\t<string>a>b\nc</string>\n</dict>\n</plist>\n", "{s:string=a>b\nc;}"},
    {"data is its base64 text without white space",
     "\t<key>d</key>\n\t<data>\n\tAAAA\n\n\tBB BB\n\t</data>\n</dict>\n</plist>\n",
     "{d:data=AAAABBBB;}"},
    {"numbers and dates are taken as written, white space too",
     "\t<key>n</key>\n\t<integer>\n\t\t42\n\t</integer>\n\t<key>r</key>\n\t<real> 2.5 </real>\n"
     "\t<key>d</key>\n\t<date>\n2008-03-05T09:07:03Z\n</date>\n</dict>\n</plist>\n",
     "{n:integer=\n\t\t42\n\t;r:double= 2.5 ;d:date=\n2008-03-05T09:07:03Z\n;}"},
    {"white space and text between entries are passed over",
     "\n\t\n\t<key>a</key>\n\tnoise\n\n\t<true/>\n</dict>\n</plist>\n", "{a:boolean=true;}"},
    {"array entries take the keys 0, 1, 2 however many lines each spans",
     "\t<key>list</key>\n\t<array>\n\t\t<string>a</string>\n\t\t<data>\n\t\txx\n\t\t</data>\n"
     "\t\t<true/>\n\t</array>\n</dict>\n</plist>\n",
     "{list:array{0:string=a;1:data=xx;2:boolean=true;};}"},
    {"self-closing containers read back without entries",
     "\t<key>e</key>\n\t<dict/>\n\t<key>f</key>\n\t<array/>\n\t<key>g</key>\n"
     "\t<string>after</string>\n</dict>\n</plist>\n",
     "{e:dict{};f:array{};g:string=after;}"},
    {"a self-closing scalar is an empty value; a boolean may have an end tag",
     "\t<key>e</key>\n\t<string/>\n\t<key>f</key>\n\t<string>x</string>\n"
     "\t<key>t</key>\n\t<true></true>\n\t<key>u</key>\n\t<false>\n\t</false>\n</dict>\n</plist>\n",
     "{e:string=;f:string=x;t:boolean=true;u:boolean=false;}"},
    {"an escaped closing text is part of the value",
     "\t<key>kept</key>\n\t<string>a&lt;/string&gt;b &lt;c></string>\n</dict>\n</plist>\n",
     "{kept:string=a</string>b <c>;}"},
    {"entities and character references are decoded in keys and values, once",
     "\t<key>a&amp;b&#60;&#x3e;&#x00041;</key>\n"
     "\t<string>&lt;&gt;&amp;&quot;&apos; &#233;&#xE9;&#x1F600; &amp;lt;</string>\n"
     "\t<key>d</key>\n\t<data>\n\tQQ&#61;&#61;\n\t</data>\n</dict>\n</plist>\n",
     "{a&b<>A:string=<>&\"' \xC3\xA9\xC3\xA9\xF0\x9F\x98\x80 &lt;;d:data=QQ==;}"},
    {"character references give line breaks, a carriage return too",
     "\t<key>k&#10;&#13;</key>\n\t<string>a&#10;b&#13;c&#13;&#10;d&#xD;</string>\n</dict>\n</"
     "plist>\n",
     "{k\n\r:string=a\nb\rc\r\nd\r;}"},
    {"a key that decodes to the end tag does not end the node",
     "\t<key>&lt;/dict&gt;</key>\n\t<string>x</string>\n\t<key>b</key>\n\t<true/>\n</dict>\n</"
     "plist>\n",
     "{</dict>:string=x;b:boolean=true;}"},
    {"comments and processing instructions inside a value are passed over; its blanks stay",
     "\t<key>s</key>\n\t<string>x &amp;\n\t  y &lt;\n   <!-- a > comment --><?pi data?>\n"
     "\t\t  </string>\n</dict>\n</plist>\n",
     "{s:string=x &\n\t  y <\n   \n\t\t  ;}"},
    {"tags spread over lines, attributes and CDATA",
     "\t<key\n\t>k1</key\n>\n\t<string xml:space=\"preserve\"\n\t  note='a > b' >v1</string>\n"
     "\t<key><![CDATA[k<2>]]></key>\n"
     "\t<string>x<![CDATA[<&amp;>]]]]><![CDATA[>]]>y</string>\n</dict>\n</plist>\n",
     "{k1:string=v1;k<2>:string=x<&amp;>]]>y;}"},
    {"a key whose text spans lines keeps its line breaks",
     "\t<key>\n\t\tk\n\t</key>\n\t<string>v</string>\n</dict>\n</plist>\n",
     "{\n\t\tk\n\t:string=v;}"},
    {"lines indented with blanks read like tab-indented ones",
     "  <key>a</key>\n  <string>x</string>\n  <key>n</key>\n  <dict>\n    <key>b</key>\n"
     "    <true/>\n  </dict>\n \t <key>l</key>\n\t  <array>\n    <integer>1</integer>\n"
     "    <array/>\n  </array>\n  <key>c</key>\n  <string> y </string>\n  </dict>\n"
     "</plist>\n<!-- <key>after the end</key>\n\t<string>not read</string> -->\n",
     "{a:string=x;n:dict{b:boolean=true;};l:array{0:integer=1;1:array{};};c:string= y ;}"},
    {"comments are passed over, one spread over several lines too",
     "\t<!-- one line -->\n\t<key>a</key>\n  <!-- spread\n\t<key>b</key>\n\t<string>no</string>\n"
     "  -->\n\t<string>x</string>\n<!-- a --> <!-- b -->  <key>c</key>\n\t<!---->\n"
     "\t<true/>\n\t<key>l</key>\n\t<array>\n\t\t<!-- first -->\n\t\t<string>0</string>\n"
     "\t\t<!-- between\n-->\n\t\t<string>1</string>\n\t<!-- before the end tag -->\n"
     "\t</array>\n<!-- last --></dict>\n</plist>\n",
     "{a:string=x;c:boolean=true;l:array{0:string=0;1:string=1;};}"},
};

// Every "\n" in the header and body becomes the chosen ending, yet the expected text stays the
// same. Line breaks written as any of the three endings must therefore read back as "\n", while a
// carriage return written as a character reference stays a carriage return.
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
      // Every case rewrites the same file name.
      plist document(dir.write("case.plist", text));
      EXPECT_FALSE(document.error) << document.errorMessage;
      EXPECT_EQ(describe(*document.root), c.expected);
    }
  }
}

// What is not well-formed XML, or is XML but no property list, makes the file unreadable, with the
// line and the fault; nothing of it is read. Each text is the whole file. A fault that XML itself
// finds is told in the XML reader's words (no `fault` here); one of the property list in the
// reader's own.
struct MalformedCase {
  // Label shown in the trace.
  const char* what;
  // Built by concatenation with the header at run time, so it needs an owning string.
  std::string text;
  int line;
  // When null, only the opening of the message, up to the line number, is checked.
  const char* fault;
};

const MalformedCase kMalformedCases[] = {
    {"a key without its end tag",
     defaultPlistHeader() + "\t<key>open\n\t<string>x</string>\n</dict>\n", 6,
     "the element <string> inside <key>"},
    {"a value cut at another closing text",
     defaultPlistHeader() + "\t<key>cut</key>\n\t<string>a</stringy</string>\n</dict>\n", 6,
     nullptr},
    {"markup inside a value", defaultPlistHeader() + "\t<key>a</key>\n\t<string>a <c> b</string>\n",
     6, "the element <c> inside <string>"},
    {"the end tag inside a value",
     defaultPlistHeader() + "\t<key>a</key>\n\t<string>one\n</dict>\n\t<key>b</key>\n", 7, nullptr},
    {"a key inside a value",
     defaultPlistHeader() + "\t<key>a</key>\n\t<string>one\n\t<key>b</key>\n\ttwo</string>\n", 7,
     "the element <key> inside <string>"},
    {"an entity that XML does not define", defaultPlistHeader() + "\t<key>&nbsp;</key>\n", 5,
     nullptr},
    {"a character reference with a capital X", defaultPlistHeader() + "\t<key>&#X3E;</key>\n", 5,
     nullptr},
    {"a reference to no XML character", defaultPlistHeader() + "\t<key>&#0;</key>\n", 5, nullptr},
    {"an ampersand that begins no reference", defaultPlistHeader() + "\t<key>a & b</key>\n", 5,
     nullptr},
    {"\"]]>\" outside CDATA", defaultPlistHeader() + "\t<key>a]]>b</key>\n", 5, nullptr},
    {"an attribute without quotes", defaultPlistHeader() + "\t<string a=b>x</string>\n", 5,
     nullptr},
    {"a second dictionary after the root",
     defaultPlistHeader() + "</dict>\n<dict>\n</dict>\n</plist>\n", 6,
     "something more than one dictionary in the property list"},
    {"text after the root", defaultPlistHeader() + "</dict>\ntext\n</plist>\n", 7,
     "something more than one dictionary in the property list"},
    {"a second root element", defaultPlistHeader() + "</dict>\n</plist>\n<plist/>\n", 7, nullptr},
    {"entries after a root written <dict/>",
     "<?xml version=\"1.0\"?>\n<dict/>\n\t<key>a</key>\n\t<string>b</string>\n</dict>\n", 3,
     nullptr},
    {"a value without a key",
     defaultPlistHeader() + "\t<key>a</key>\n\t<string>x</string>\n\t<string>y</string>\n", 7,
     "a value without a key"},
    {"two keys before one value",
     defaultPlistHeader() + "\t<key>a</key>\n\t<key>b</key>\n\t<string>x</string>\n", 6,
     "the key a without a value"},
    {"a key without a value at the end",
     defaultPlistHeader() + "\t<key>a</key>\n</dict>\n</plist>\n", 6, "the key a without a value"},
    {"a key in an array", defaultPlistHeader() + "\t<key>a</key>\n\t<array>\n\t\t<key>b</key>\n", 7,
     "a key in an array"},
    {"an element that no property list holds",
     defaultPlistHeader() + "\t<key>a</key>\n\t<double>2.5</double>\n", 6,
     "the element <double>, which no property list holds"},
    {"a prefixed key", defaultPlistHeader() + "\t<a:key>a</a:key>\n", 5,
     "the element <a:key>, which no property list holds"},
};

// The expected line number is the same for every ending, so a CR or CRLF must count as one line
// break.
TEST(PlistReadWriteTest, MalformedFilesAreUnreadable) {
  TempDir dir;
  const struct {
    const char* name;
    const char* ending;
  } endings[] = {{"LF", "\n"}, {"CRLF", "\r\n"}, {"CR", "\r"}};
  for (const auto& c : kMalformedCases) {
    for (const auto& ending : endings) {
      SCOPED_TRACE(std::string(c.what) + " (" + ending.name + ")");
      const auto file = dir.write("case.plist", replaceAll(c.text, "\n", ending.ending));
      plist document(file);
      EXPECT_TRUE(document.unreadable());
      const std::string opening =
          file.string() + " cannot be read: line " + std::to_string(c.line) + ": ";
      if (c.fault != nullptr) {
        EXPECT_EQ(document.errorMessage, opening + c.fault);
      } else {
        // rfind from position 0 returns 0 only when the message starts with the opening.
        EXPECT_EQ(document.errorMessage.rfind(opening, 0), 0u) << document.errorMessage;
      }
      // A fault anywhere leaves the root empty, even when entries came before the faulty line.
      EXPECT_EQ(document.root->count(), 0);
    }
  }
}

// A file that ends inside a CDATA section or a comment ends before its root dictionary closes.
TEST(PlistReadWriteTest, MarkupThatNeverEndsCutsTheFileShort) {
  TempDir dir;
  for (const char* body :
       {"\t<key><![CDATA[a</key>\n</dict>\n</plist>\n", "\t<!-- a\n</dict>\n</plist>\n"}) {
    SCOPED_TRACE(body);
    const auto file = dir.write("case.plist", defaultPlistHeader() + body);
    plist document(file);
    EXPECT_TRUE(document.unreadable());
    // This message names no line.
    EXPECT_EQ(document.errorMessage,
              file.string() + " cannot be read: it ends before its root dictionary is closed");
  }
}

// The tokens of a text whose first token, a dict's start tag, has been read.
struct AfterDictTag {
  // Prefixes the dict start tag and consumes it with one next(), so Load begins at the first entry
  // of the node.
  explicit AfterDictTag(const std::string& body) : in("<dict>\n" + body) { in.next(); }
  PlistXmlReader in;
};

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
      {"cut inside a key", "\t<key>a</key>\n\t<true/>\n\t<key>b", "{a:boolean=true;}", false},
      {"nothing after the <dict> line", "", "{}", false},
      {"closed", "\t<key>a</key>\n\t<true/>\n</dict>\n", "{a:boolean=true;}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    plist document(dir / "none.plist");
    AfterDictTag stream(c.body);
    plistDict node;
    // Loads into a node that belongs to no document tree but reports into document.
    node.Load(&stream.in, "root", false, nullptr, &document, true);
    EXPECT_EQ(describe(node), c.expected);
    // Only the closed case read its end tag; every cut case keeps its entries anyway.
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
  root.SetString("line\nfeed", "one\r\ntwo\rthree\tfour");
  // The writer escapes <, & and > as entities, and line feeds and carriage returns as character
  // references. Quotes and tabs are written as they are.
  EXPECT_EQ(writtenLines(root),
            "\t<key>p&lt;w&amp;d&gt;</key>\n\t<string>p&lt;w&amp;d&gt; \"'</string>\n"
            "\t<key>a&amp;b</key>\n\t<array>\n\t\t<data>\n\t\t&lt;&amp;&gt;\n\t\t</data>\n"
            "\t</array>\n"
            "\t<key>line&#10;feed</key>\n\t<string>one&#13;&#10;two&#13;three\tfour</string>\n");

  // Each text is used as a value and, when not empty, as a key. The entries before and after it
  // would show any text that swallowed or split its neighbours on reading.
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
                               "line\nfeed",
                               "carriage\rreturn",
                               "\r\n",
                               "\ttab",
                               ""};
  const auto file = dir / "texts.plist";
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    // The constructor reads an existing file, so without removing it the previous text's key would
    // be loaded too.
    std::filesystem::remove(file);
    {
      plist written(file);
      written.root->SetString("before", "b");
      written.root->SetString("value", text);
      // The empty text is used only as a value.
      if (!text.empty()) {
        written.root->SetString(text, "as a key");
      }
      written.root->SetString("after", "a");
      written.Save();
      ASSERT_FALSE(written.error) << written.errorMessage;
    }
    plist reread(file);
    EXPECT_FALSE(reread.error) << reread.errorMessage;
    // Entries read back in the order they were set: before, value, the text as a key, after.
    EXPECT_EQ(describe(*reread.root), "{before:string=b;value:string=" + text + ";" +
                                          (text.empty() ? "" : text + ":string=as a key;") +
                                          "after:string=a;}");
  }
}

// A value cut by the end of the stream has no text, and the writer writes it as an empty element.
TEST(PlistReadWriteTest, EntryWithoutValueTextIsWrittenEmpty) {
  TempDir dir;
  plist document(dir / "none.plist");
  AfterDictTag stream("\t<key>a</key>\n\t<string>never closed\n");
  plistDict node;
  node.Load(&stream.in, "root", false, nullptr, &document, true);
  EXPECT_EQ(writtenLines(node), "\t<key>a</key>\n\t<string></string>\n");
}

// A null stream makes Load throw AbsentObjectError.
TEST(PlistReadWriteTest, LoadWithoutStreamIsAnAbsentObject) {
  TempDir dir;
  plist document(dir / "none.plist");
  plistDict node;
  EXPECT_THROW(node.Load(nullptr, "x", false, nullptr, &document, true), AbsentObjectError);
}

}  // namespace
}  // namespace vt::test
