#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>

#include "records/modMain.h"

// The eleven export flags of modMain and the eight media types they choose, each with what the
// rest of the program knows about it: the main window's check box, the settings-file key and its
// defaults, and for a media type its name and the announcement of its titles. The fixed orders in
// which the runs, the settings file and the window go through them are lists of these entries.
namespace vt {

// One export flag: a boolean of modMain that a check box writes and the settings file keeps.
struct ExportFlag {
  bool& value;                     // the modMain global
  const char* checkBox;            // the main window's check box that writes it
  const char* settingsKey;         // its boolean entry in the settings file
  bool whenKeyMissing;             // its value when an existing settings file cannot give the entry
  std::optional<bool> onFirstRun;  // what a first run sets; none leaves the flag as it is
};

// One kind of title and the flag that chooses it.
struct MediaType {
  const char* name;          // the store's type value, the MediaType column, the image sub-folder
  const char* announcement;  // the status caption before its titles
  const ExportFlag& flag;
};

namespace exportFlags {

inline constexpr ExportFlag movies{.value = modMain::blExportMovies,
                                   .checkBox = "cbMovies",
                                   .settingsKey = "blExportMovies",
                                   .whenKeyMissing = true,
                                   .onFirstRun = true};
inline constexpr ExportFlag books{.value = modMain::blExportBooks,
                                  .checkBox = "cbBooks",
                                  .settingsKey = "blExportBooks",
                                  .whenKeyMissing = true,
                                  .onFirstRun = true};
inline constexpr ExportFlag albums{.value = modMain::blExportAlbums,
                                   .checkBox = "cbAlbums",
                                   .settingsKey = "blExportAlbums",
                                   .whenKeyMissing = true,
                                   .onFirstRun = true};
// The five later media types are on when the settings file lacks them, yet a first run leaves
// them off.
inline constexpr ExportFlag games{.value = modMain::blExportGames,
                                  .checkBox = "cbGames",
                                  .settingsKey = "blExportGames",
                                  .whenKeyMissing = true,
                                  .onFirstRun = std::nullopt};
inline constexpr ExportFlag software{.value = modMain::blExportSoftware,
                                     .checkBox = "cbSoftware",
                                     .settingsKey = "blExportSoftware",
                                     .whenKeyMissing = true,
                                     .onFirstRun = std::nullopt};
inline constexpr ExportFlag gadgets{.value = modMain::blExportGadgets,
                                    .checkBox = "cbGadgets",
                                    .settingsKey = "blExportGadgets",
                                    .whenKeyMissing = true,
                                    .onFirstRun = std::nullopt};
inline constexpr ExportFlag toys{.value = modMain::blExportToys,
                                 .checkBox = "cbToys",
                                 .settingsKey = "blExportToys",
                                 .whenKeyMissing = true,
                                 .onFirstRun = std::nullopt};
inline constexpr ExportFlag tools{.value = modMain::blExportTools,
                                  .checkBox = "cbTools",
                                  .settingsKey = "blExportTools",
                                  .whenKeyMissing = true,
                                  .onFirstRun = std::nullopt};
inline constexpr ExportFlag images{.value = modMain::blExportImages,
                                   .checkBox = "cbLarge",
                                   .settingsKey = "blExportImages",
                                   .whenKeyMissing = false,
                                   .onFirstRun = false};
inline constexpr ExportFlag shelves{.value = modMain::blExportShelves,
                                    .checkBox = "cbShelves",
                                    .settingsKey = "blExportShelves",
                                    .whenKeyMissing = false,
                                    .onFirstRun = false};
inline constexpr ExportFlag loans{.value = modMain::blExportLoans,
                                  .checkBox = "cbLoans",
                                  .settingsKey = "blExportLoans",
                                  .whenKeyMissing = false,
                                  .onFirstRun = false};

}  // namespace exportFlags

namespace mediaTypes {

inline constexpr MediaType movie{"Movie", "Status: Processing Movies...", exportFlags::movies};
inline constexpr MediaType book{"Book", "Status: Processing Books...", exportFlags::books};
inline constexpr MediaType music{"Music", "Status: Processing Music...", exportFlags::albums};
inline constexpr MediaType videoGame{"VideoGame", "Status: Processing VideoGames...",
                                     exportFlags::games};
inline constexpr MediaType software{"Software", "Status: Processing Software...",
                                    exportFlags::software};
inline constexpr MediaType gadget{"Gadget", "Status: Processing Gadgets...", exportFlags::gadgets};
inline constexpr MediaType toy{"Toy", "Status: Processing Toys...", exportFlags::toys};
inline constexpr MediaType tool{"Tool", "Status: Processing Tools...", exportFlags::tools};

}  // namespace mediaTypes

template <class Entry, std::size_t Count>
using EntryList = std::array<std::reference_wrapper<const Entry>, Count>;

// Every export flag, once each.
inline constexpr EntryList<ExportFlag, 11> kExportFlags{
    exportFlags::movies,   exportFlags::books,   exportFlags::albums, exportFlags::games,
    exportFlags::software, exportFlags::gadgets, exportFlags::toys,   exportFlags::tools,
    exportFlags::images,   exportFlags::shelves, exportFlags::loans};

// Export to DB's titles phases, in the order in which a run exports them.
inline constexpr EntryList<MediaType, 8> kExportToDbTitlesPhases{
    mediaTypes::movie,    mediaTypes::book,   mediaTypes::music, mediaTypes::videoGame,
    mediaTypes::software, mediaTypes::gadget, mediaTypes::toy,   mediaTypes::tool};

// The script's titles sections, in the order in which it writes them: Book and Music come
// before Movie.
inline constexpr EntryList<MediaType, 8> kScriptTitlesSections{
    mediaTypes::book,     mediaTypes::music,  mediaTypes::movie, mediaTypes::videoGame,
    mediaTypes::software, mediaTypes::gadget, mediaTypes::toy,   mediaTypes::tool};

// The order in which the settings load reads the flags' keys.
inline constexpr EntryList<ExportFlag, 11> kSettingsReadingOrder{
    exportFlags::albums,   exportFlags::books,   exportFlags::movies, exportFlags::games,
    exportFlags::software, exportFlags::gadgets, exportFlags::tools,  exportFlags::toys,
    exportFlags::images,   exportFlags::loans,   exportFlags::shelves};

// The order in which the settings save writes the flags' keys, and so their order in a new
// settings file: shelves before loans, where the reading order has loans first.
inline constexpr EntryList<ExportFlag, 11> kSettingsWritingOrder{
    exportFlags::albums,   exportFlags::books,   exportFlags::movies, exportFlags::games,
    exportFlags::software, exportFlags::gadgets, exportFlags::tools,  exportFlags::toys,
    exportFlags::images,   exportFlags::shelves, exportFlags::loans};

// The order in which opening the main window sets the check boxes.
inline constexpr EntryList<ExportFlag, 11> kCheckBoxOpeningOrder{
    exportFlags::albums,   exportFlags::movies,  exportFlags::books,  exportFlags::games,
    exportFlags::software, exportFlags::gadgets, exportFlags::tools,  exportFlags::toys,
    exportFlags::images,   exportFlags::loans,   exportFlags::shelves};

}  // namespace vt
