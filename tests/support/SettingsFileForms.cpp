/*
 * Builds a catalogue of settings files, each with a name, the file's bytes and the verdict the
 * reader should give. The verdict is one of three: read, refused, or refused though plistlib reads
 * the file. Every form starts from the same entries inside the standard header and closing, then
 * changes one thing through small text helpers. settingsFileForms builds the list once and keeps
 * it for the process. unreadableSettingsFileForms filters out the forms that read.
 */
#include "support/SettingsFileForms.h"

#include <string_view>

namespace vt::test {

namespace {

using namespace std::string_literals;
using Verdict = SettingsFileForm::Verdict;

// The XML declaration line alone, so a form can drop it, repeat it or move it behind something
// else.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// The document type line, kept apart so a form can remove it, double it or replace it with an
// internal subset.
const std::string kDocumentType =
    "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n";
// The plist start tag line; kClosing ends both the root dictionary and this element.
const std::string kPlist = "<plist version=\"1.0\">\n";
// The four lines up to and including the root dictionary's start tag, as the program writes them.
// kHeader + entries() + kClosing is exactly settings().
const std::string kHeader = kDeclaration + kDocumentType + kPlist + "<dict>\n";
// Closes the root dictionary and the plist element, each on a line ending with a newline.
const std::string kClosing = "</dict>\n</plist>\n";

// A user's settings as this program writes them, with `password` as the text between the
// password's tags.
std::string entries(const std::string& password = "abc") {
  // Seven entries of string, integer and boolean values, each line indented with one tab. The
  // password sits between the fourth pair's string tags, so a form can put stray bytes or
  // references there. For example, entries("x") holds <string>x</string> where the default has
  // abc.
  return "\t<key>mysqlHostName</key>\n\t<string>db.example.org</string>\n"
         "\t<key>mysqlPort</key>\n\t<integer>3307</integer>\n"
         "\t<key>mysqlUser</key>\n\t<string>librarian</string>\n"
         "\t<key>mysqlPass</key>\n\t<string>" +
         password +
         "</string>\n"
         "\t<key>mysqlDBName</key>\n\t<string>lib</string>\n"
         "\t<key>blExportBooks</key>\n\t<true/>\n"
         "\t<key>blExportToys</key>\n\t<false/>\n";
}

// Wraps a body between the full header and closing, so document("") gives an empty root
// dictionary.
std::string document(const std::string& body) {
  return kHeader + body + kClosing;
}

// The whole file with the default entries; settings("x") differs from settings() only in the
// password text.
std::string settings(const std::string& password = "abc") {
  return document(entries(password));
}

// The settings with the text before their first entry.
std::string withFirst(const std::string& text) {
  // The text goes right after the dictionary start tag, so it must bring its own indent and line
  // ends.
  return document(text + entries());
}

// The settings with the text in place of the lines up to the root dictionary's start tag.
std::string withHeader(const std::string& header) {
  // The header replaces kHeader, so it must itself end with an open root dictionary for the result
  // to be a whole file.
  return header + entries() + kClosing;
}

// The settings with an internal subset of the document type.
std::string withInternalSubset(const std::string& subset, const std::string& password = "abc") {
  // The declaration stays, the external document type gives way to DOCTYPE with only the bracketed
  // subset, and then the plist and dictionary start tags follow as usual.
  return kDeclaration + "<!DOCTYPE plist [" + subset + "]>\n" + kPlist + "<dict>\n" +
         entries(password) + kClosing;
}

// Takes text by value and returns the changed copy, leaving the caller's string as it was.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  // Only the first match is replaced, for example the declaration's encoding. from must occur in
  // text: find's npos would make replace throw std::out_of_range.
  text.replace(text.find(from), from.size(), to);
  return text;
}

std::string withLineEnds(const std::string& text, std::string_view ending) {
  std::string changed;
  // Works byte by byte, so multi-byte characters pass through unchanged and only the newline byte
  // is swapped.
  for (char c : text) {
    if (c == '\n') {
      // The ending may be "\r\n", "\r", or empty, which puts the whole file on one line.
      changed += ending;
    } else {
      changed += c;
    }
  }
  return changed;
}

// The ASCII text in UTF-16, little-endian, after its byte order mark.
std::string utf16(const std::string& ascii) {
  // Each ASCII byte becomes a two-byte code unit with the byte first and a zero after it. For
  // example, "ab" gives the two mark bytes and then four more, six in all.
  std::string bytes = "\xFF\xFE";
  for (char c : ascii) {
    // Only right for ASCII input: a byte above 127 would not become the code unit of its
    // character.
    bytes += c;
    bytes += '\0';
  }
  return bytes;
}

// Arrays nested `levels` deep under one key of the root.
std::string nestedArrays(int levels) {
  // nestedArrays(2) puts <array><array><string>deepest</string></array></array> under the key
  // deep, on one line before the usual entries.
  std::string body = "\t<key>deep</key>\n";
  for (int i = 0; i < levels; ++i) {
    body += "<array>";
  }
  body += "<string>deepest</string>";
  // Both loops use the same count, so every opened array is closed and the tags stay balanced.
  for (int i = 0; i < levels; ++i) {
    body += "</array>";
  }
  // The newline ends the nested line before the tab-indented entries begin.
  return document(body + "\n" + entries());
}

// Builds a fresh vector on each call; settingsFileForms keeps the one copy that tests use.
std::vector<SettingsFileForm> allForms() {
  // The groups run in this order: forms that read, XML that is not well-formed, entities declared
  // in the document type, well-formed XML that is no property-list dictionary, and forms refused
  // here though plistlib reads them. Strings with the s suffix are std::string literals, so an
  // embedded NUL stays in the bytes instead of ending the text. Split literals keep a hex escape
  // from swallowing a following letter that is also a hex digit. The depths 256 and 257 mark the
  // deepest nesting that reads and the first that is refused.
  return {
      // Forms that other property-list tools and people write.
      {"AsThisProgramWritesIt", settings(), Verdict::Reads},
      {"WithoutDeclarationOrDocumentType", withHeader(kPlist + "<dict>\n"), Verdict::Reads},
      {"DictionaryAsTheRoot", kDeclaration + "<dict>\n" + entries() + "</dict>\n", Verdict::Reads},
      {"ByteOrderMark", "\xEF\xBB\xBF" + settings(), Verdict::Reads},
      {"ByteOrderMarkCharacterInAValue",
       settings("a\xEF\xBB\xBF"
                "b"),
       Verdict::Reads},
      {"CarriageReturnsAndLineFeeds", withLineEnds(settings(), "\r\n"), Verdict::Reads},
      {"CarriageReturns", withLineEnds(settings(), "\r"), Verdict::Reads},
      {"AllOnOneLine", withLineEnds(settings(), ""), Verdict::Reads},
      {"TagsSpreadOverLines",
       withFirst("<key\n>spread</key\n>\n<string\n  note='1'\n>v\n</string\n\t>\n"),
       Verdict::Reads},
      {"AttributesOnEveryElement",
       withHeader("<?xml version='1.0' encoding='utf-8' standalone='yes'?>\n"
                  "<plist version=\"1.0\" xmlns=\"urn:plist\" xmlns:a=\"urn:a\" a:b=\"c\">\n"
                  "<dict id=\"root\">\n<key note=\"a &gt; b &amp; &#60; &quot;\">k</key>\n"
                  "<string xml:space=\"preserve\" note='\"'>v</string>\n"
                  "<key a=\"\">t</key><true a=\"1\"/>\n"),
       Verdict::Reads},
      {"CommentsAndInstructionsEverywhere",
       kDeclaration + "<!-- before -->\n<?pi before?>\n" + kDocumentType +
           "<!-- B\xC3\xBC"
           "cher \xF0\x9F\x98\x80 -->\n" +
           kPlist +
           "<!-- in plist -->\n<dict>\n<!-- first -->\n<key>my<!-- c -->Key</key>\n"
           "<?pi between?>\n<string>a<!-- inside -->b<?pi inside?>c</string>\n" +
           entries() + "<!-- last -->\n</dict>\n<!-- after the dictionary -->\n</plist>\n" +
           "<!-- after -->\n<?pi after?>\n",
       Verdict::Reads},
      {"CdataSections",
       withFirst("\t<key><![CDATA[c<d>]]></key>\n"
                 "\t<string>x<![CDATA[<&amp;>]]]]><![CDATA[>]]>y</string>\n"),
       Verdict::Reads},
      {"References",
       withFirst(
           "\t<key>a&amp;b&#60;&#x3e;</key>\n"
           "\t<string>&lt;&gt;&amp;&quot;&apos; &#233;&#xE9;&#x1F600; &#10;&#13;&#9;</string>\n"),
       Verdict::Reads},
      {"InternalSubsetWithABracketInAnInstruction", withInternalSubset(" <?pi in ] subset?> "),
       Verdict::Reads},
      {"InternalSubsetWithAQuoteInAnInstruction", withInternalSubset(" <?pi it's?> "),
       Verdict::Reads},
      {"InternalSubsetWithDeclarations",
       withInternalSubset("\n <!-- ] > -->\n <!ELEMENT plist ANY>\n"
                          " <!ATTLIST string note CDATA \"]>\">\n <!NOTATION n SYSTEM \"n\">\n"),
       Verdict::Reads},
      {"DocumentTypeWithASystemIdentifier",
       withHeader(kDeclaration + "<!DOCTYPE plist SYSTEM \"PropertyList.dtd\">\n" + kPlist +
                  "<dict>\n"),
       Verdict::Reads},
      {"EmptyRootWrittenSelfClosing", kDeclaration + kPlist + "<dict/>\n</plist>\n",
       Verdict::Reads},
      {"EmptyRoot", document(""), Verdict::Reads},
      {"EmptyValuesAndContainers",
       withFirst("\t<key>a</key>\n\t<string/>\n\t<key>b</key>\n\t<string></string>\n"
                 "\t<key>c</key>\n\t<dict/>\n\t<key>d</key>\n\t<array/>\n"
                 "\t<key>e</key>\n\t<dict></dict>\n\t<key></key>\n\t<string>empty key</string>\n"),
       Verdict::Reads},
      {"NestedContainers",
       withFirst("\t<key>outer</key>\n\t<dict>\n\t\t<key>list</key>\n\t\t<array>\n"
                 "\t\t\t<string>a</string>\n\t\t\t<dict>\n\t\t\t\t<key>k</key>\n"
                 "\t\t\t\t<integer>-12</integer>\n\t\t\t</dict>\n\t\t\t<array>\n"
                 "\t\t\t\t<true/>\n\t\t\t\t<array/>\n\t\t\t</array>\n\t\t</array>\n\t</dict>\n"),
       Verdict::Reads},
      {"NestedAsDeepAsTheReaderFollows", nestedArrays(256), Verdict::Reads},
      {"RealsDatesAndData",
       withFirst("\t<key>r</key>\n\t<real>2.5</real>\n"
                 "\t<key>d</key>\n\t<date>2008-03-05T09:07:03Z</date>\n"
                 "\t<key>b</key>\n\t<data>\n\tAAECAwQF\n\tBgcICQ==\n\t</data>\n"),
       Verdict::Reads},
      {"BooleansWithEndTags",
       withFirst("\t<key>t</key>\n\t<true></true>\n\t<key>f</key>\n\t<false>\n\t</false>\n"),
       Verdict::Reads},
      {"TextBetweenEntries",
       document("\tnoise\n\t<key>k</key>\n\tmore noise\n\t<string>v</string>\n\t&amp; &#60;\n" +
                entries() + "\tlast noise\n"),
       Verdict::Reads},
      {"WhiteSpaceInKeysAndValues",
       withFirst("\t<key> spaced key </key>\n\t<string>  two\n\tlines  </string>\n"
                 "\t<key>\n\tk\n</key>\n\t<string>\r\n</string>\n"),
       Verdict::Reads},
      {"TextBeyondAscii",
       withFirst("\t<key>B\xC3\xBC"
                 "cher</key>\n"
                 "\t<string>\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 \xC2\x85 \x7F \xEF\xB7\x90"
                 "</string>\n"),
       Verdict::Reads},
      {"KeyThatStandsTwice",
       document(entries() + "\t<key>mysqlDBName</key>\n\t<string>second"
                            "</string>\n"),
       Verdict::Reads},
      {"KeyThatStandsTwiceWithDictionaries",
       withFirst(
           "\t<key>dup</key>\n\t<dict>\n\t\t<key>a</key>\n\t\t<string>1</string>\n\t</dict>\n"
           "\t<key>dup</key>\n\t<dict>\n\t\t<key>b</key>\n\t\t<string>2</string>\n\t</dict>\n"),
       Verdict::Reads},
      {"KeyThatStandsTwiceWithAnotherType",
       withFirst("\t<key>mysqlPort</key>\n\t<dict>\n\t\t<key>a</key>\n\t\t<true/>\n\t</dict>\n"),
       Verdict::Reads},
      {"KeyThatStandsTwiceLastAsAnArray",
       document(entries() + "\t<key>mysqlUser</key>\n\t<array>\n\t\t<string>x</string>\n"
                            "\t</array>\n"),
       Verdict::Reads},

      // Not well-formed XML.
      {"NulInThePassword", settings("abc\0WRONG-REST"s), Verdict::Refused},
      {"NulBetweenEntries", withFirst("\t\0\n"s), Verdict::Refused},
      {"ControlCharacterInAValue", settings("a\x01z"), Verdict::Refused},
      {"UnitSeparatorInAValue", settings("a\x1Fz"), Verdict::Refused},
      {"VerticalTabInAValue", settings("a\x0Bz"), Verdict::Refused},
      {"FormFeedInAKey", withFirst("\t<key>a\x0Cz</key>\n\t<string>v</string>\n"),
       Verdict::Refused},
      {"EscapeInAValue", settings("a\x1Bz"), Verdict::Refused},
      {"ControlCharacterInAnAttribute",
       withFirst("\t<key a=\"x\x01y\">k</key>\n\t<string>v</string>\n"), Verdict::Refused},
      {"ControlCharacterInAComment", withFirst("\t<!-- \x02 -->\n"), Verdict::Refused},
      {"ControlCharacterInAnInstruction", withFirst("\t<?pi \x02?>\n"), Verdict::Refused},
      {"ControlCharacterInCdata", settings("<![CDATA[\x02]]>"), Verdict::Refused},
      {"ByteFF", settings("a\xFFz"), Verdict::Refused},
      {"ByteFE", settings("a\xFEz"), Verdict::Refused},
      {"LoneContinuationByte", settings("a\x80z"), Verdict::Refused},
      {"OverlongSlash", settings("a\xC0\xAFz"), Verdict::Refused},
      {"OverlongNul", settings("a\xC0\x80z"), Verdict::Refused},
      {"OverlongInThreeBytes", settings("a\xE0\x80\xAFz"), Verdict::Refused},
      {"OverlongInFourBytes", settings("a\xF0\x80\x80\xAFz"), Verdict::Refused},
      {"Surrogate", settings("a\xED\xA0\x80z"), Verdict::Refused},
      {"SurrogatePair", settings("a\xED\xA0\xBD\xED\xB8\x80z"), Verdict::Refused},
      {"BeyondTheLastCharacter", settings("a\xF4\x90\x80\x80z"), Verdict::Refused},
      {"ByteF5", settings("a\xF5\x80\x80\x80z"), Verdict::Refused},
      {"ByteOrderMarkTwice", "\xEF\xBB\xBF\xEF\xBB\xBF" + settings(), Verdict::Refused},
      {"SequenceCutShort", settings("a\xE2\x82z"), Verdict::Refused},
      {"SequenceCutAtTheEndOfTheFile", settings() + "\xE2\x82", Verdict::Refused},
      {"NotUtf8InAComment", withFirst("\t<!-- \xFF -->\n"), Verdict::Refused},
      {"RawFFFE", settings("a\xEF\xBF\xBEz"), Verdict::Refused},
      {"RawFFFF", settings("a\xEF\xBF\xBFz"), Verdict::Refused},
      {"RawFFFEInAnAttribute",
       withFirst("\t<key a=\"\xEF\xBF\xBE\">k</key>\n\t<string>v</string>\n"), Verdict::Refused},
      {"RawFFFFInAComment", withFirst("\t<!-- \xEF\xBF\xBF -->\n"), Verdict::Refused},
      {"ReferenceToFFFE", settings("&#xFFFE;"), Verdict::Refused},
      {"ReferenceToASurrogate", settings("&#xD800;"), Verdict::Refused},
      {"ReferenceToNul", settings("&#0;"), Verdict::Refused},
      {"ReferenceToAControlCharacter", settings("&#1;"), Verdict::Refused},
      {"ReferenceBeyondTheLastCharacter", settings("&#x110000;"), Verdict::Refused},
      {"ReferenceWithACapitalX", settings("&#X41;"), Verdict::Refused},
      {"ReferenceWithoutDigits", settings("&#;"), Verdict::Refused},
      {"DoubleHyphenInAComment", withFirst("\t<!-- a -- b -->\n"), Verdict::Refused},
      {"CommentEndingInThreeHyphens", withFirst("\t<!-- a --->\n"), Verdict::Refused},
      {"DeclarationInsideTheDocument", withFirst("\t<?xml version=\"1.0\"?>\n"), Verdict::Refused},
      {"DeclarationAfterAComment", "<!-- c -->\n" + settings(), Verdict::Refused},
      {"DeclarationAfterABlankLine", "\n" + settings(), Verdict::Refused},
      {"DeclarationTwice", kDeclaration + settings(), Verdict::Refused},
      {"DeclarationWithoutVersion", replaced(settings(), "version=\"1.0\" encoding", "encoding"),
       Verdict::Refused},
      {"StandaloneMaybe", replaced(settings(), "?>", " standalone=\"maybe\"?>"), Verdict::Refused},
      {"InstructionNamedXml", withFirst("\t<?XmL x?>\n"), Verdict::Refused},
      {"AmpersandInAnAttribute", withFirst("\t<key a=\"x&y\">k</key>\n\t<string>v</string>\n"),
       Verdict::Refused},
      {"ReferenceToNulInAnAttribute",
       withFirst("\t<key a=\"&#0;\">k</key>\n\t<string>v</string>\n"), Verdict::Refused},
      {"LessThanInAnAttribute", withFirst("\t<key a=\"<\">k</key>\n\t<string>v</string>\n"),
       Verdict::Refused},
      {"AttributeTwice", withFirst("\t<key>k</key>\n\t<string a=\"1\" a=\"2\">v</string>\n"),
       Verdict::Refused},
      {"AttributeWithoutQuotes", withFirst("\t<key a=1>k</key>\n\t<string>v</string>\n"),
       Verdict::Refused},
      {"AttributeWithoutAValue", withFirst("\t<key a>k</key>\n\t<string>v</string>\n"),
       Verdict::Refused},
      {"AttributeNameBeginningWithAMiddleDot",
       withFirst("\t<key \xC2\xB7"
                 "a=\"1\">k</key>\n\t<string>v</string>\n"),
       Verdict::Refused},
      {"AttributeNameHoldingATimesSign",
       withFirst("\t<key a\xC3\x97"
                 "b=\"1\">k</key>\n\t<string>v</string>\n"),
       Verdict::Refused},
      {"BareAmpersand", settings("a & b"), Verdict::Refused},
      {"EntityThatXmlDoesNotDefine", replaced(settings("&nbsp;"), kDocumentType, ""),
       Verdict::Refused},
      {"CdataEndInText", settings("a]]>b"), Verdict::Refused},
      {"EndTagOfAnotherElement", replaced(settings(), "abc</string>", "abc</str>"),
       Verdict::Refused},
      {"ValueNeverClosed", replaced(settings(), "abc</string>", "abc"), Verdict::Refused},
      {"SecondRootElement", settings() + "<plist/>\n", Verdict::Refused},
      {"TextAfterTheRoot", settings() + "text\n", Verdict::Refused},
      {"DocumentTypeAfterTheRoot", settings() + "<!DOCTYPE plist>\n", Verdict::Refused},
      {"DocumentTypeInsideTheRoot", withFirst("\t<!DOCTYPE plist>\n"), Verdict::Refused},
      {"TwoDocumentTypes",
       withHeader(kDeclaration + kDocumentType + kDocumentType + kPlist + "<dict>\n"),
       Verdict::Refused},
      {"DocumentTypeNameBeginningWithAMiddleDot",
       withHeader(kDeclaration + "<!DOCTYPE \xC2\xB7plist>\n" + kPlist + "<dict>\n"),
       Verdict::Refused},
      {"CutBeforeTheDictionary", kDeclaration + kDocumentType + kPlist, Verdict::Refused},
      {"CutAfterAKey", kHeader + "\t<key>mysqlHostName</key>\n", Verdict::Refused},
      {"CutInAValue", kHeader + "\t<key>mysqlPass</key>\n\t<string>ab", Verdict::Refused},
      {"CutBetweenTheDictionaryAndThePlistEnd", kHeader + entries() + "</dict>\n",
       Verdict::Refused},
      {"CutInThePlistEndTag", kHeader + entries() + "</dict>\n</pli", Verdict::Refused},

      // Entities declared in the document type.
      {"GeneralEntity", withInternalSubset("\n<!ENTITY e \"x\">\n"), Verdict::Refused},
      {"GeneralEntityAsThePassword", withInternalSubset("\n<!ENTITY pw \"s3cret\">\n", "&pw;"),
       Verdict::Refused},
      {"SystemEntity", withInternalSubset("\n<!ENTITY e SYSTEM \"file:///etc/passwd\">\n", "&e;"),
       Verdict::Refused},
      {"ParameterEntity", withInternalSubset("\n<!ENTITY % p \"x\">\n"), Verdict::Refused},
      {"ParameterEntityDeclaringAnEntity",
       withInternalSubset("\n<!ENTITY % p \"<!ENTITY q 'y'>\">\n%p;\n"), Verdict::Refused},
      {"UnparsedEntity",
       withInternalSubset("\n<!NOTATION n SYSTEM \"n\">\n"
                          "<!ENTITY u SYSTEM \"u\" NDATA n>\n"),
       Verdict::Refused},

      // Well-formed XML, but no dictionary as a property list holds one.
      {"StrayValueAfterAValue",
       replaced(settings(), "<string>lib</string>", "<string>lib</string><string>stray</string>"),
       Verdict::Refused},
      {"ValueWithoutAKey", withFirst("\t<string>v</string>\n"), Verdict::Refused},
      {"DictionaryWithoutAKey", withFirst("\t<dict/>\n"), Verdict::Refused},
      {"KeyWithoutAValue", document(entries() + "\t<key>dropped</key>\n"), Verdict::Refused},
      {"KeyWithoutAValueInANestedDictionary",
       withFirst("\t<key>n</key>\n\t<dict>\n\t\t<key>dropped</key>\n\t</dict>\n"),
       Verdict::Refused},
      {"TwoKeysBeforeOneValue", withFirst("\t<key>a</key>\n\t<key>b</key>\n\t<string>v</string>\n"),
       Verdict::Refused},
      {"KeyInAnArray",
       withFirst("\t<key>list</key>\n\t<array>\n\t\t<key>k</key>\n\t\t<string>v</string>\n"
                 "\t</array>\n"),
       Verdict::Refused},
      {"PrefixedKey", withFirst("\t<a:key>k</a:key>\n\t<string>v</string>\n"), Verdict::Refused},
      {"PrefixedKeyWithItsNamespaceDeclared",
       withFirst("\t<a:key xmlns:a=\"urn:a\">k</a:key>\n\t<string>v</string>\n"), Verdict::Refused},
      {"DoubleElement", withFirst("\t<key>r</key>\n\t<double>2.5</double>\n"), Verdict::Refused},
      {"ElementInsideAKey", withFirst("\t<key>a<string>b</string></key>\n\t<string>v</string>\n"),
       Verdict::Refused},
      {"ValueInsideABoolean", withFirst("\t<key>a</key>\n\t<true><string>b</string></true>\n"),
       Verdict::Refused},
      {"ArrayAsTheRoot",
       kDeclaration + kPlist + "<array>\n<dict>\n" + entries() + "</dict>\n</array>\n</plist>\n",
       Verdict::Refused},
      {"StringAsTheRoot", kDeclaration + kPlist + "<string>x</string>\n</plist>\n",
       Verdict::Refused},
      {"PlistWithoutAValue", kDeclaration + "<plist version=\"1.0\"/>\n", Verdict::Refused},
      {"KeyAsTheRoot", kDeclaration + kPlist + "<key>a</key>\n</plist>\n", Verdict::Refused},

      // Read by plistlib, refused here.
      {"Utf16", utf16(replaced(settings(), "UTF-8", "UTF-16")),
       Verdict::RefusedThoughPlistlibReads},
      {"Latin1", replaced(settings("caf\xE9"), "UTF-8", "ISO-8859-1"),
       Verdict::RefusedThoughPlistlibReads},
      {"AsciiDeclared", replaced(settings(), "UTF-8", "US-ASCII"),
       Verdict::RefusedThoughPlistlibReads},
      {"XmlVersion11", replaced(settings(), "version=\"1.0\" encoding", "version=\"1.1\" encoding"),
       Verdict::RefusedThoughPlistlibReads},
      {"NestedDeeperThanTheReaderFollows", nestedArrays(257), Verdict::RefusedThoughPlistlibReads},
      {"UnknownElementBetweenEntries",
       withFirst("\t<key>k</key>\n\t<string>v</string>\n\t<note>n</note>\n"),
       Verdict::RefusedThoughPlistlibReads},
      {"UnknownElementInsideAValue", settings("a<b>c</b>d"), Verdict::RefusedThoughPlistlibReads},
      {"SecondDictionaryInThePlist",
       kHeader + entries() + "</dict>\n<dict>\n" + entries() + kClosing,
       Verdict::RefusedThoughPlistlibReads},
      {"TextBesideTheRootDictionary", withHeader(kDeclaration + kPlist + "noise\n<dict>\n"),
       Verdict::RefusedThoughPlistlibReads},
      {"EntityOfTheExternalDocumentType", settings("&pw;"), Verdict::RefusedThoughPlistlibReads},
  };
}

}  // namespace

const std::vector<SettingsFileForm>& settingsFileForms() {
  // A function-local static, built once on the first call; the returned reference stays valid for
  // the rest of the process.
  static const std::vector<SettingsFileForm> forms = allForms();
  return forms;
}

// Returns copies, in catalogue order, of every form whose verdict is not Reads, so both refusal
// verdicts are included.
std::vector<SettingsFileForm> unreadableSettingsFileForms() {
  std::vector<SettingsFileForm> unreadable;
  for (const SettingsFileForm& form : settingsFileForms()) {
    if (form.verdict != SettingsFileForm::Verdict::Reads) {
      // Each form is copied out, leaving the shared catalogue untouched.
      unreadable.push_back(form);
    }
  }
  return unreadable;
}

}  // namespace vt::test
