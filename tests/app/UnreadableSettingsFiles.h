#pragma once

#include <string>

namespace vt::test {

// Settings files that the program cannot read: each exists and holds bytes, but has no line
// that opens the root dictionary, ends before the root dictionary closes, or nests deeper than
// the reader follows.

// plistlib.dumps({'a': 1}, fmt=plistlib.FMT_BINARY): a binary property list.
inline const std::string kBinaryPropertyList(
    "\x62\x70\x6c\x69\x73\x74\x30\x30\xd1\x01\x02\x51\x61\x10\x01\x08\x0b\x0d\x00\x00\x00\x00\x00"
    "\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
    "\x00\x00\x00\x0f",
    50);

// A settings file cut off before the line that opens its dictionary.
inline const std::string kCutBeforeTheDictionary =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";

// Twenty thousand lines that each open an array: nested far deeper than any settings file.
inline const std::string kNestedTooDeep = [] {
  std::string text = "<dict>\n<key>deep</key>\n";
  for (int i = 0; i < 20000; ++i) {
    text += "<array>\n";
  }
  return text;
}();

// Another program's settings.
inline const std::string kForeignText = "[client]\nuser=librarian\npassword=s3cret\n";

// The opening of a settings file that turns four media types off and shelves and covers on;
// cut short, it must not be read as if it held all the settings there are.
inline const std::string kSettingsOpening =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "\t<key>blExportGames</key>\n\t<false/>\n"
    "\t<key>blExportSoftware</key>\n\t<false/>\n"
    "\t<key>blExportGadgets</key>\n\t<false/>\n"
    "\t<key>blExportTools</key>\n\t<false/>\n"
    "\t<key>blExportShelves</key>\n\t<true/>\n"
    "\t<key>blExportImages</key>\n\t<true/>\n"
    "\t<key>mysqlDBName</key>\n\t<string>deliciouslibrary</string>\n"
    "\t<key>mysqlTable</key>\n\t<string>titles</string>\n"
    "\t<key>mysqlHostName</key>\n\t<string>localhost</string>\n"
    "\t<key>mysqlUser</key>\n";

// Cut after the user's key, and in the middle of the image folder's value (no "</dict>", no
// "</plist>").
inline const std::string kCutAfterTheUserKey = kSettingsOpening;
inline const std::string kCutInTheImageFolder = kSettingsOpening +
                                                "\t<string>librarian</string>\n"
                                                "\t<key>ImageExportDirName</key>\n"
                                                "\t<string>/home/librarian/Pict";

// Settings that XML reads but that are no settings dictionary, or that this reader cannot keep as
// they are: each must be moved aside whole rather than read in part and saved over.
inline const std::string kSettingsEntries =
    "\t<key>mysqlHostName</key>\n\t<string>db.example.org</string>\n"
    "\t<key>mysqlPass</key>\n\t<string>s3cret</string>\n";

// The dictionary inside a root array.
inline const std::string kRootArrayHoldingTheDictionary =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n<dict>\n" +
    kSettingsEntries + "</dict>\n</array>\n</plist>\n";

// A second dictionary after the first.
inline const std::string kTwoDictionaries =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" +
    kSettingsEntries + "</dict>\n<dict>\n" + kSettingsEntries + "</dict>\n</plist>\n";

// A password given by an entity that the document type declares.
inline const std::string kDeclaredEntity =
    "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [\n<!ENTITY pw \"s3cret\">\n]>\n<plist>\n<dict>\n"
    "\t<key>mysqlPass</key>\n\t<string>&pw;</string>\n</dict>\n</plist>\n";

// Latin-1 bytes, as the declaration says: no UTF-8 text.
inline const std::string kLatin1 =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<plist version=\"1.0\">\n<dict>\n"
    "\t<key>mysqlPass</key>\n\t<string>caf\xE9</string>\n</dict>\n</plist>\n";

// Markup inside a value, and a value whose end tag is missing.
inline const std::string kElementInAValue =
    "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n"
    "\t<key>mysqlPass</key>\n\t<string>a<b>c</b></string>\n</dict>\n</plist>\n";
inline const std::string kValueNeverClosed =
    "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n"
    "\t<key>mysqlPass</key>\n\t<string xml:space=\"preserve\">s3cret\n</dict>\n</plist>\n";

}  // namespace vt::test
