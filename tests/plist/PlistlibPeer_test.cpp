// Files exchanged with a property-list implementation that no one here wrote: Python's plistlib.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <filesystem>
#include <string>

#include "plist/plist.h"
#include "support/PlistText.h"
#include "support/Plistlib.h"
#include "support/SettingsFileForms.h"
#include "support/TempDir.h"

namespace vt::test {
namespace {

// QString::fromStdString reads the bytes as UTF-8, so non-ASCII settings text keeps its characters
// in the JSON.
QString qText(const std::string& text) {
  return QString::fromStdString(text);
}

// Declared ahead because entryJson and nodeJson call each other for nested dictionaries and
// arrays.
QJsonValue nodeJson(const plistDict& node, bool isArray);

// A scalar or container entry of the node as JSON: the types that JSON and plistlib share.
QJsonValue entryJson(const plistDict& node, const std::string& key) {
  // types maps each key of the node to its type name, and callers pass only keys taken from types,
  // so at finds every key.
  const std::string& typeName = node.types.at(key);
  if (typeName == "dict" || typeName == "array") {
    const plistDict* child = node.child(key);
    // A container type with no child object turns into the text "<no child>", so such a mismatch
    // shows up in the JSON comparison instead of crashing.
    return child != nullptr ? nodeJson(*child, typeName == "array") : QJsonValue("<no child>");
  }
  const std::string value = node.values.contains(key) ? node.values.at(key) : "<no value>";
  if (typeName == "integer") {
    // Stored text is turned back into numbers and booleans so that the result can equal plistlib's
    // JSON, where 3306 is a number and true a boolean.
    return QJsonValue(qText(value).toLongLong());
  }
  if (typeName == "double") {
    return QJsonValue(qText(value).toDouble());
  }
  if (typeName == "boolean") {
    return QJsonValue(value == "true");
  }
  if (typeName == "string") {
    return QJsonValue(qText(value));
  }
  // Any other type becomes text of the form "<type>value", which keeps it visible in the failure
  // output.
  return QJsonValue(qText("<" + typeName + ">" + value));
}

// QJsonObject keeps its keys sorted, so key order never decides equality for dictionaries; array
// elements are appended in the node's own iteration order of types.
QJsonValue nodeJson(const plistDict& node, bool isArray) {
  if (isArray) {
    QJsonArray array;
    for (const auto& entry : node.types) {
      array.append(entryJson(node, entry.first));
    }
    return array;
  }
  QJsonObject object;
  for (const auto& entry : node.types) {
    object.insert(qText(entry.first), entryJson(node, entry.first));
  }
  return object;
}

// Declared ahead because setJson and appendJson call each other for nested containers.
void appendJson(plistDict& array, const QJsonValue& value);

// Stores the JSON value under the key through the node's own setters.
void setJson(plistDict& node, const std::string& key, const QJsonValue& value) {
  if (value.isString()) {
    node.SetString(key, value.toString().toStdString());
  } else if (value.isBool()) {
    node.SetBoolean(key, value.toBool());
  } else if (value.isDouble()) {
    // Every JSON number is stored through SetInteger, so the cases hold whole numbers only.
    node.SetInteger(key, value.toDouble());
  } else if (value.isObject()) {
    // The child dictionary is created first and then filled key by key through node.child(key),
    // recursing for deeper objects and arrays.
    node.AddChild(key);
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
      setJson(*node.child(key), it.key().toStdString(), it.value());
    }
  } else if (value.isArray()) {
    node.AddArray(key);
    for (const QJsonValue& element : value.toArray()) {
      appendJson(*node.child(key), element);
    }
  }
}

void appendJson(plistDict& array, const QJsonValue& value) {
  if (value.isString()) {
    array.AppendString(value.toString().toStdString());
  } else if (value.isBool()) {
    array.AppendBoolean(value.toBool());
  } else if (value.isDouble()) {
    // Inside arrays a number is read with toInt, so it must be whole and within int range; the
    // cases hold small ones such as 7.
    array.AppendInteger(value.toInt());
  } else if (value.isObject()) {
    array.AppendDict();
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
      setJson(*array.index(array.indexOf), it.key().toStdString(), it.value());
    }
  } else if (value.isArray()) {
    array.AppendArray();
    // The array just appended is fetched once and each JSON element is appended to it in turn, so
    // nested arrays keep their element order.
    plistDict& child = *array.index(array.indexOf);
    for (const QJsonValue& element : value.toArray()) {
      appendJson(child, element);
    }
  }
}

// Writes the JSON value (an object) as a property list with plistlib, in the JSON's key order.
const char* const kPlistlibDump = R"(import json, plistlib, sys
with open(sys.argv[2], encoding="utf-8") as f:
    value = json.load(f)
with open(sys.argv[1], "wb") as f:
    plistlib.dump(value, f, sort_keys=False)
print("ok")
)";

// Python builds a dictionary with strings, negative and positive integers, both booleans, a nested
// dictionary holding an empty one and a mixed array, and plistlib writes it without sorting keys.
TEST(PlistlibPeerTest, FileWrittenByPlistlibLoads) {
  TempDir dir;
  const auto file = dir / "fromPython.plist";
  const std::string output = runPython(dir, R"(import plistlib, sys
value = {
    "mysqlHostName": "db host.example.org",
    "mysqlPort": 3306,
    "negative": -12,
    "blExportBooks": True,
    "blExportToys": False,
    "nested": {"inner": "text", "count": 7, "empty": {}},
    "list": ["a", 2, True, {"k": "v"}],
    "last": "end",
}
with open(sys.argv[1], "wb") as f:
    plistlib.dump(value, f, sort_keys=False)
print("ok")
)",
                                       {file});
  // The script prints "ok" only after the dump; any other output, such as an error report, fails
  // here and is shown.
  ASSERT_EQ(output, "ok\n");

  plist document(file);
  EXPECT_FALSE(document.error) << document.errorMessage;
  // describe lists each key with its type in the order read and array elements by index, so this
  // also proves that key order follows the file rather than being sorted.
  EXPECT_EQ(describe(*document.root),
            "{mysqlHostName:string=db host.example.org;mysqlPort:integer=3306;"
            "negative:integer=-12;blExportBooks:boolean=true;blExportToys:boolean=false;"
            "nested:dict{inner:string=text;count:integer=7;empty:dict{};};"
            "list:array{0:string=a;1:integer=2;2:boolean=true;3:dict{k:string=v;};};"
            "last:string=end;}");
  EXPECT_EQ(document.root->GetInteger("mysqlPort"), 3306);
  EXPECT_TRUE(document.root->GetBoolean("blExportBooks"));
  EXPECT_EQ(document.root->child("nested")->GetString("inner"), "text");
}

TEST(PlistlibPeerTest, SavedSettingsAreReadByPlistlib) {
  TempDir dir;
  const auto file = dir / "Vellumtide.plist";
  {
    // Scoped so that the document is gone before plistlib reads the saved file.
    plist document(file);
    plistDict& root = *document.root;
    root.SetString("mysqlDBName", "deliciouslibrary");
    root.SetString("mysqlTable", "titles");
    root.SetString("mysqlHostName", "localhost");
    root.SetInteger("mysqlPort", 3306);
    root.SetString("mysqlUser", "librarian");
    root.SetString("mysqlPass", "pa55 word!");
    const char* flags[] = {"blExportAlbums",   "blExportBooks",   "blExportMovies", "blExportGames",
                           "blExportSoftware", "blExportGadgets", "blExportTools",  "blExportToys",
                           "blExportImages",   "blExportShelves", "blExportLoans"};
    // The flags alternate, starting with true, so each flag is checked against its own expected
    // value below.
    bool on = true;
    for (const char* flag : flags) {
      root.SetBoolean(flag, on);
      on = !on;
    }
    root.SetString("deliciousLibraryFileName",
                   "/home/user/.local/share/Delicious Library 2/Delicious Library "
                   "Items.deliciouslibrary2");
    root.SetString("ImageExportDirName", "/home/user/Documents");
    document.Save();
    ASSERT_FALSE(document.error) << document.errorMessage;
  }

  const std::string output = plistlibJson(dir, file);
  const QJsonObject settings = jsonObject(output);
  // The six mysql keys, the eleven flags and the two paths make 19 entries, so nothing extra was
  // written.
  EXPECT_EQ(settings.size(), 19);
  EXPECT_EQ(settings["mysqlDBName"], QJsonValue("deliciouslibrary"));
  EXPECT_EQ(settings["mysqlTable"], QJsonValue("titles"));
  EXPECT_EQ(settings["mysqlHostName"], QJsonValue("localhost"));
  // The port must come back as a JSON number, which plistlib gives only for an integer element.
  EXPECT_EQ(settings["mysqlPort"], QJsonValue(3306));
  EXPECT_EQ(settings["mysqlUser"], QJsonValue("librarian"));
  EXPECT_EQ(settings["mysqlPass"], QJsonValue("pa55 word!"));
  EXPECT_EQ(settings["deliciousLibraryFileName"],
            QJsonValue("/home/user/.local/share/Delicious Library 2/Delicious Library "
                       "Items.deliciouslibrary2"));
  EXPECT_EQ(settings["ImageExportDirName"], QJsonValue("/home/user/Documents"));
  EXPECT_EQ(settings["blExportAlbums"], QJsonValue(true));
  EXPECT_EQ(settings["blExportBooks"], QJsonValue(false));
  EXPECT_EQ(settings["blExportMovies"], QJsonValue(true));
  EXPECT_EQ(settings["blExportGames"], QJsonValue(false));
  EXPECT_EQ(settings["blExportSoftware"], QJsonValue(true));
  EXPECT_EQ(settings["blExportGadgets"], QJsonValue(false));
  EXPECT_EQ(settings["blExportTools"], QJsonValue(true));
  EXPECT_EQ(settings["blExportToys"], QJsonValue(false));
  EXPECT_EQ(settings["blExportImages"], QJsonValue(true));
  EXPECT_EQ(settings["blExportShelves"], QJsonValue(false));
  EXPECT_EQ(settings["blExportLoans"], QJsonValue(true));
}

// Settings whose keys and values hold what XML gives a meaning, and text beyond ASCII. Each is
// written by one side and read by the other, in both directions.
struct PeerCase {
  const char* name;
  const char* json;
};

// Each JSON text is the expected value in both directions. Text such as "&amp;" must stay literal,
// so escaping on save and unescaping on read must each happen exactly once.
const PeerCase kPeerCases[] = {
    {"PasswordWithMarkup", R"({"mysqlUser": "me", "mysqlPass": "p<w&d", "mysqlPort": 3306})"},
    {"EveryMarkupCharacterInAValue",
     R"({"text": "& < > \" ' &amp; &lt;/string&gt; </string> </dict> <!-- x --> &#38; ]]>"})"},
    {"MarkupInKeys",
     R"({"a&b": "1", "<key>": "2", "</dict>": "3", "q\"uote's": "4", "&amp;": "5", "last": "6"})"},
    {"NonAscii",
     R"({"name": "B\u00fccher \u2013 \u65e5\u672c\u8a9e \ud83d\ude00", "\u00e9t\u00e9": "caf\u00e9"})"},
    {"BlanksAndEmptyText", R"({"  padded key  ": "  padded value  ", "empty": ""})"},
    {"NestedContainers",
     R"({"outer": {"k<": "v&", "list": ["<", "&amp;", {"x>": ">y"}, [true, 7], []], "e": {}},
         "flag": false, "n": -12})"},
};

class PlistlibPeerCaseTest : public ::testing::TestWithParam<PeerCase> {
 protected:
  // The JSON is parsed again on each call, so every comparison uses a fresh object.
  QJsonObject expected() const { return jsonObject(GetParam().json); }

  // gtest makes a new fixture for each test, so each case and direction gets its own temporary
  // folder.
  TempDir dir;
};

TEST_P(PlistlibPeerCaseTest, PlistlibFileReadsAsWrittenAndSavesBackTheSame) {
  const auto file = dir / "fromPython.plist";
  const auto valueFile = dir.write("value.json", GetParam().json);
  // The value reaches Python through a file, read as UTF-8 JSON, and plistlib writes it to the
  // plist file named first.
  ASSERT_EQ(runPython(dir, kPlistlibDump, {file, valueFile}), "ok\n");

  plist document(file);
  EXPECT_FALSE(document.error) << document.errorMessage;
  // The file's text is printed on failure so the exact XML that plistlib wrote can be seen.
  EXPECT_EQ(nodeJson(*document.root, false), QJsonValue(expected())) << readFile(file);

  // Saving the loaded document must give plistlib the same value back, which shows that the load
  // kept every character.
  document.Save();
  ASSERT_FALSE(document.error) << document.errorMessage;
  EXPECT_EQ(jsonObject(plistlibJson(dir, file)), expected()) << readFile(file);
}

TEST_P(PlistlibPeerCaseTest, SavedFileReadsInPlistlibAsWritten) {
  const auto file = dir / "Vellumtide.plist";
  {
    plist document(file);
    const QJsonObject value = expected();
    for (auto it = value.begin(); it != value.end(); ++it) {
      // The value is written through setJson, and so through the program's own setters, with no
      // part of the file coming from plistlib.
      setJson(*document.root, it.key().toStdString(), it.value());
    }
    document.Save();
    ASSERT_FALSE(document.error) << document.errorMessage;
  }
  EXPECT_EQ(jsonObject(plistlibJson(dir, file)), expected()) << readFile(file);
}

INSTANTIATE_TEST_SUITE_P(Texts, PlistlibPeerCaseTest, ::testing::ValuesIn(kPeerCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// A plistlib file reshaped as other tools and people write them: indented with blanks, with
// comments between the lines. plistlib must still read the reshaped file as the same value.
struct ReshapeCase {
  const char* name;
  const char* pattern;      // a Python regular expression, applied to every line
  const char* replacement;  // its replacement; \1 is the first group
};

// BLANKS2 is expanded by the script into two blanks for each matched tab before the groups are
// filled in, so a line indented by three tabs gets six blanks. The comment over several lines
// hides key and string elements, which a reader must skip as comment text.
const ReshapeCase kReshapeCases[] = {
    {"TwoBlanksPerTab", R"(^(\t+))", "BLANKS2"},
    {"BlanksAndTabsMixed", R"(^(\t+))", " \\1 "},
    {"CommentLineBeforeEveryElement", R"(^(\t+)(?=<))", "\\1<!-- note -->\n\\1"},
    {"CommentOverSeveralLinesBeforeEveryElement", R"(^(\t+)(?=<))",
     "\\1<!-- a note\n\\1  <key>swallowed</key>\n\\1  <string>no</string>\n\\1-->\n\\1"},
    {"BlankIndentedCommentsAndElements", R"(^(\t+)(?=<))", "BLANKS2<!-- n -->\nBLANKS2"},
};

class PlistlibReshapedTest : public ::testing::TestWithParam<ReshapeCase> {};

TEST_P(PlistlibReshapedTest, ReshapedPlistlibFileReadsAsWritten) {
  TempDir dir;
  const auto file = dir / "reshaped.plist";
  // The value holds markup, a non-ASCII letter, nested arrays, an empty dictionary and an empty
  // array, so each reshape reaches every kind of container.
  const std::string value = R"({
      "mysqlHostName": "db <main> & co", "mysqlPort": 3306, "blExportBooks": true,
      "nested": {"inner": "t\u00e9xt", "list": ["a", {"k": "v"}, [1, 2], {}], "empty": []},
      "last": "end"})";
  const auto valueFile = dir.write("value.json", value);
  // The script asserts that plistlib reads the reshaped text as the same value and that the
  // reshape changed something, so a pattern that matches nothing fails in Python instead of
  // passing silently.
  const auto script = std::string(R"(import json, plistlib, re, sys
with open(sys.argv[2], encoding="utf-8") as f:
    value = json.load(f)
with open(sys.argv[3], encoding="utf-8") as f:
    pattern = f.read()
with open(sys.argv[4], encoding="utf-8") as f:
    replacement = f.read()
def reshape(match):
    tabs = len(match.group(1))
    return match.expand(replacement.replace("BLANKS2", "  " * tabs))
lines = plistlib.dumps(value, sort_keys=False).decode("utf-8").split("\n")
text = "\n".join(re.sub(pattern, reshape, line) for line in lines)
assert plistlib.loads(text.encode("utf-8")) == value, text
assert text != plistlib.dumps(value, sort_keys=False).decode("utf-8")
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write(text)
print("ok")
)");
  const auto patternFile = dir.write("pattern", GetParam().pattern);
  const auto replacementFile = dir.write("replacement", GetParam().replacement);
  // The arguments are, in order, the output file, the value, the pattern and the replacement,
  // matching sys.argv[1] to sys.argv[4] in the script.
  ASSERT_EQ(runPython(dir, script, {file, valueFile, patternFile, replacementFile}), "ok\n");

  plist document(file);
  EXPECT_FALSE(document.error) << document.errorMessage;
  EXPECT_EQ(nodeJson(*document.root, false), QJsonValue(jsonObject(value))) << readFile(file);

  // After the save, plistlib must still read the program's own rewrite of the reshaped file as the
  // same value.
  document.Save();
  ASSERT_FALSE(document.error) << document.errorMessage;
  EXPECT_EQ(jsonObject(plistlibJson(dir, file)), jsonObject(value));
}

INSTANTIATE_TEST_SUITE_P(Shapes, PlistlibReshapedTest, ::testing::ValuesIn(kReshapeCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Line breaks of every kind and markup keep each character, as values, as keys and in an array,
// however often the file is read and saved again; plistlib reads each save the same.
TEST(PlistlibPeerTest, LineBreaksAndMarkupSurviveEverySave) {
  // The texts cover lone and paired CR and LF in both orders, entity-like text, closing tags,
  // CDATA markers and blanks at both ends.
  const std::string texts[] = {"line1\nline2",
                               "carriage\rreturn",
                               "both\r\nends",
                               "\n",
                               "\r",
                               "\r\n",
                               "\n\r",
                               "\r\r\n\n",
                               "a & b &amp; &#10;",
                               "a < b </string>",
                               "]]>",
                               "a]]>b<![CDATA[c]]>",
                               "\tleading tab and trailing blanks  ",
                               " \n indented\n "};
  TempDir dir;
  const auto file = dir / "Vellumtide.plist";
  QJsonObject expected;
  QJsonArray list;
  {
    plist document(file);
    document.root->AddArray("list");
    // Each text is stored three ways: as the value of "value i", inside the key "key " plus the
    // text with i as its value, and as an element of list.
    for (std::size_t i = 0; i < std::size(texts); ++i) {
      const std::string valueKey = "value " + std::to_string(i);
      document.root->SetString(valueKey, texts[i]);
      expected.insert(qText(valueKey), qText(texts[i]));
      document.root->SetString("key " + texts[i], std::to_string(i));
      expected.insert(qText("key " + texts[i]), qText(std::to_string(i)));
      document.root->child("list")->AppendString(texts[i]);
      list.append(qText(texts[i]));
    }
    expected.insert("list", list);
    document.Save();
    ASSERT_FALSE(document.error) << document.errorMessage;
  }
  // Three rounds of reading and saving, with plistlib and the program each reading the file before
  // the next save, catch a change that shows only after a file is rewritten.
  for (int save = 1; save <= 3; ++save) {
    SCOPED_TRACE("save " + std::to_string(save));
    EXPECT_EQ(jsonObject(plistlibJson(dir, file)), expected) << readFile(file);
    plist document(file);
    EXPECT_FALSE(document.error) << document.errorMessage;
    EXPECT_EQ(nodeJson(*document.root, false), QJsonValue(expected)) << readFile(file);
    document.Save();
    ASSERT_FALSE(document.error) << document.errorMessage;
  }
}

// The settings file held against plistlib, form by form: where plistlib reads a dictionary the
// program reads the same, and what it saves plistlib reads as that dictionary again; where
// plistlib refuses the file, or reads no dictionary, the program finds it unreadable and reads
// nothing of it. The few files that the program refuses on purpose must be read by plistlib, so
// that the list of them stays true.
class SettingsFileFormTest : public ::testing::TestWithParam<SettingsFileForm> {
 protected:
  TempDir dir;
};

TEST_P(SettingsFileFormTest, ReadsAsPlistlibReadsIt) {
  const SettingsFileForm& form = GetParam();
  const auto file = dir.write("Vellumtide.plist", form.bytes);
  const PlistlibReading peer = plistlibReading(dir, file);
  plist document(file);

  // Refused forms must be refused by plistlib or read as something other than a dictionary, and
  // the program must mark them unreadable with an empty root.
  if (form.verdict == SettingsFileForm::Verdict::Refused) {
    EXPECT_TRUE(peer.refused || !peer.value.isObject()) << "plistlib reads it";
    EXPECT_TRUE(document.unreadable()) << describe(*document.root);
    EXPECT_EQ(document.root->count(), 0);
    return;
  }
  // Every other form must be a dictionary to plistlib; for RefusedThoughPlistlibReads this keeps
  // the list of deliberate refusals true.
  ASSERT_FALSE(peer.refused) << peer.why;
  ASSERT_TRUE(peer.value.isObject());
  if (form.verdict == SettingsFileForm::Verdict::RefusedThoughPlistlibReads) {
    EXPECT_TRUE(document.unreadable()) << describe(*document.root);
    EXPECT_EQ(document.root->count(), 0);
    return;
  }
  ASSERT_FALSE(document.unreadable()) << document.errorMessage;
  // Accepted forms must read exactly as plistlib reads them.
  EXPECT_EQ(nodeJson(*document.root, false), peer.value);

  document.Save();
  // An empty saveFailure means that the save succeeded.
  ASSERT_EQ(document.saveFailure(), "");
  const PlistlibReading saved = plistlibReading(dir, file);
  EXPECT_FALSE(saved.refused) << saved.why << "\n" << readFile(file);
  EXPECT_EQ(saved.value, peer.value) << readFile(file);
  // Reading the saved file once more shows that the program can load its own save, not only
  // plistlib.
  plist again(file);
  EXPECT_FALSE(again.unreadable()) << again.errorMessage << "\n" << readFile(file);
  EXPECT_EQ(nodeJson(*again.root, false), peer.value);
}

// The forms come from settingsFileForms, and their names become test names, so they must be unique
// and valid for gtest.
INSTANTIATE_TEST_SUITE_P(Forms, SettingsFileFormTest, ::testing::ValuesIn(settingsFileForms()),
                         [](const auto& caseInfo) { return caseInfo.param.name; });

}  // namespace
}  // namespace vt::test
