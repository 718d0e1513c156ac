// The settings file: nineteen keys in the root dictionary of a property list in the user's
// preferences folder. Each key is read and written inside its own handler, so one bad entry
// never stops the others.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/App.h"
#include "app/PortNumber.h"
#include "app/SettingsBackup.h"
#include "platform/DebugLog.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "plist/plist.h"
#include "records/ExportFlags.h"
#include "records/modMain.h"

namespace {

// Runs one key's read or write; whatever fails is the caller's to decide (onError).
template <class Step, class OnError>
void eachKeyOnItsOwn(Step&& step, OnError&& onError) {
  try {
    step();
  } catch (...) {
    onError();
  }
}

template <class Step>
void ignoringErrors(Step&& step) {
  eachKeyOnItsOwn(std::forward<Step>(step), [] {});
}

// The root dictionary of the settings document: fetched afresh for every key, so a missing
// document or root fails inside that key's handler.
plistDict& root() {
  plist& document = *vt::require(modMain::prefs, "There is no settings document");
  return *vt::require(document.root, "The settings document has no root dictionary");
}

// The file object for a stored path text; an empty text names no file.
modMain::FileObject fileFromPath(const std::string& pathText) {
  if (pathText.empty()) {
    return std::nullopt;
  }
  return std::filesystem::path(pathText);
}

std::string pathText(const std::filesystem::path& path) {
  return path.string();
}

bool existsOnDisk(const std::filesystem::path& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

// A fresh file object for the settings file, made from its own absolute path.
void renewPreferencesFile() {
  const auto& file = vt::require(modMain::preferencesFile, "There is no settings file");
  modMain::preferencesFile = std::filesystem::absolute(*file);
}

// The port as the file holds it. Any text that is no port number is kept as written, so the
// run refuses it and no save writes another port over it. Without the entry the port stays as
// it was.
void readPort() {
  plistDict& settings = root();
  if (!settings.types.contains("mysqlPort")) {
    return;
  }
  const std::string text = settings.GetValue("mysqlPort");
  if (const std::optional<std::int32_t> port = portNumber(text)) {
    modMain::mysqlPort = *port;
    modMain::mysqlPortAsWritten.reset();
  } else {
    modMain::mysqlPortAsWritten = text;
  }
}

void readText(const char* key, std::string& setting) {
  ignoringErrors([&] { setting = root().GetString(key); });
}

void writeText(const char* key, const std::string& setting) {
  ignoringErrors([&] { root().SetString(key, setting); });
}

void firstRunDefaults() {
  modMain::mysqlDBName = "deliciouslibrary";
  modMain::mysqlTable = "titles";
  modMain::mysqlHostName = "localhost";
  modMain::mysqlPort = 3306;
  modMain::mysqlPortAsWritten.reset();
  modMain::mysqlUser.clear();
  modMain::mysqlPass.clear();
  // A flag without a first-run value keeps its start-up value: off.
  for (const vt::ExportFlag& entry : vt::kExportFlags) {
    if (entry.onFirstRun) {
      entry.value = *entry.onFirstRun;
    }
  }

  const std::filesystem::path library = vt::Folders::applicationData() / "Delicious Library 2" /
                                        "Delicious Library Items.deliciouslibrary2";
  modMain::deliciousLibraryFile = library;
  modMain::deliciousLibraryFileName = existsOnDisk(library) ? pathText(library) : std::string();

  const std::filesystem::path documents = vt::Folders::documents();
  modMain::ImageExportDir = documents;
  modMain::ImageExportDirName = existsOnDisk(documents) ? pathText(documents) : std::string();
}

std::string settingsFileText() {
  const auto& file = vt::require(modMain::preferencesFile, "There is no settings file");
  return std::filesystem::absolute(*file).string();
}

// Whether nothing stands at the settings file's name (a link that leads nowhere counts too).
bool settingsFileIsGone() {
  const auto& file = vt::require(modMain::preferencesFile, "There is no settings file");
  std::error_code ignored;
  return !std::filesystem::exists(*file, ignored);
}

// Whether the settings document came from a file that could not be read; such a file is never
// written over.
bool documentIsUnreadable() {
  return modMain::prefs && modMain::prefs->unreadable();
}

// Why the settings file that is there could not be opened; nothing when it could.
std::optional<std::string> whyTheFileCannotBeOpened() {
  if (!modMain::prefs || !modMain::prefs->cannotBeOpened()) {
    return std::nullopt;
  }
  return modMain::prefs->openFailure();
}

}  // namespace

void App::GetPreferences() {
  if (!CheckPrefs()) {
    startWithFirstRunSettings();
    return;
  }

  modMain::prefs = std::make_shared<plist>(*modMain::preferencesFile);
  if (const auto why = whyTheFileCannotBeOpened()) {
    // Not moved either: once its owner lets the program open it, it reads as it stands.
    startWithoutTheFile("The settings file " + settingsFileText() + " cannot be opened (" + *why +
                        "). It is left as it is, and no settings will be saved over it.");
    // In memory only: the document stays, so every save refuses.
    firstRunDefaults();
    return;
  }
  if (documentIsUnreadable()) {
    setAsideUnreadableSettings();
    return;
  }
  readText("mysqlDBName", modMain::mysqlDBName);
  readText("mysqlTable", modMain::mysqlTable);
  readText("mysqlHostName", modMain::mysqlHostName);
  ignoringErrors(readPort);
  readText("mysqlUser", modMain::mysqlUser);
  readText("mysqlPass", modMain::mysqlPass);
  ignoringErrors([] {
    modMain::deliciousLibraryFileName = root().GetString("deliciousLibraryFileName");
    modMain::deliciousLibraryFile = fileFromPath(modMain::deliciousLibraryFileName);
  });
  ignoringErrors([] {
    modMain::ImageExportDirName = root().GetString("ImageExportDirName");
    modMain::ImageExportDir = fileFromPath(modMain::ImageExportDirName);
  });
  for (const vt::ExportFlag& entry : vt::kSettingsReadingOrder) {
    eachKeyOnItsOwn([&] { entry.value = root().GetBoolean(entry.settingsKey); },
                    [&] { entry.value = entry.whenKeyMissing; });
  }
}

void App::startWithFirstRunSettings() {
  renewPreferencesFile();
  modMain::prefs = std::make_shared<plist>(*modMain::preferencesFile);
  modMain::prefs->Save();
  firstRunDefaults();
  try {
    SavePreferences();
  } catch (const SettingsNotSaved& notSaved) {
    // The window starts all the same, with the first-run settings in memory.
    tellSettingsNotSaved(notSaved.what());
  }
}

void App::setAsideUnreadableSettings() {
  const std::string file = settingsFileText();
  const vt::MovedAside moved = vt::moveAside(*modMain::preferencesFile);
  startWithoutTheFile(moved.backup
                          ? "The settings file " + file + " cannot be read. It was moved to " +
                                std::filesystem::absolute(*moved.backup).string() + "."
                          : "The settings file " + file +
                                " cannot be read and could not be moved aside (" + moved.failure +
                                "). It is left as it is, and no settings will be saved over it.");
  if (moved.backup) {
    startWithFirstRunSettings();
  } else {
    // In memory only: the unreadable document stays, so every save refuses.
    firstRunDefaults();
  }
}

void App::startWithoutTheFile(const std::string& whatBecameOfIt) {
  if (modMain::blCmdMode) {
    // Ends the run through the unhandled-error path: exit code 1, nothing saved.
    throw std::runtime_error(whatBecameOfIt + " Nothing was exported.");
  }
  dialogs().showMessage(whatBecameOfIt + " The window starts with the first-run settings.");
}

void App::SavePreferences() {
  if (!CheckPrefs()) {
    // The file has gone since start-up: start a new, empty document for it.
    renewPreferencesFile();
    modMain::prefs = std::make_shared<plist>(*modMain::preferencesFile);
  } else if (const auto why = whyTheFileCannotBeOpened()) {
    throw SettingsNotSaved("The settings file " + settingsFileText() + " cannot be opened (" +
                               *why + ") and is left as it is; the settings were not saved.",
                           true);
  } else if (documentIsUnreadable()) {
    throw SettingsNotSaved("The settings file " + settingsFileText() +
                               " cannot be read and is left as it is; the settings were not saved.",
                           true);
  }

  writeText("mysqlDBName", modMain::mysqlDBName);
  writeText("mysqlTable", modMain::mysqlTable);
  writeText("mysqlHostName", modMain::mysqlHostName);
  if (!modMain::mysqlPortAsWritten) {
    ignoringErrors([] { root().SetInteger("mysqlPort", static_cast<double>(modMain::mysqlPort)); });
  }
  writeText("mysqlUser", modMain::mysqlUser);
  writeText("mysqlPass", modMain::mysqlPass);
  for (const vt::ExportFlag& entry : vt::kSettingsWritingOrder) {
    ignoringErrors([&] { root().SetBoolean(entry.settingsKey, entry.value); });
  }
  writeText("deliciousLibraryFileName", modMain::deliciousLibraryFileName);
  writeText("ImageExportDirName", modMain::ImageExportDirName);

  plist& document = *vt::require(modMain::prefs, "There is no settings document");
  document.Save();
  if (!document.saveFailure().empty()) {
    // The old file, if any, stays as it was: the save replaces it whole or not at all.
    throw SettingsNotSaved("The settings file " + settingsFileText() + " could not be written (" +
                               document.saveFailure() + "); the settings were not saved.",
                           false);
  }
}

bool App::savePreferencesOnClosing() {
  try {
    if (modMain::blCmdMode && modMain::prefs && modMain::prefs->changedOnDisk()) {
      // Saved by the window (or another run) while this one went on: its settings are newer.
      // Removed: whoever removed it wanted no settings there, the password least of all.
      debugLog().write(
          "Vellumtide: The settings file " + settingsFileText() +
          (settingsFileIsGone()
               ? " was removed while the export ran and is not written again; the settings of "
                 "this run were not saved."
               : " changed while the export ran and is left as it is; the settings of this run "
                 "were not saved over it."));
      return true;
    }
    SavePreferences();
  } catch (const SettingsNotSaved& notSaved) {
    if (!notSaved.saidOnOpening()) {
      tellSettingsNotSaved(notSaved.what());
    }
    return false;
  } catch (...) {
    // Closing ends the program whatever else went wrong in saving.
  }
  return true;
}

void App::tellSettingsNotSaved(const std::string& why) {
  if (modMain::blCmdMode) {
    // In command-line mode the debug log also writes to standard error.
    debugLog().write("Vellumtide: Error: " + why);
  } else {
    dialogs().showMessage(why);
  }
}
