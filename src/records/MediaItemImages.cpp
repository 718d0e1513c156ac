#include <filesystem>
#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "records/MediaItem.h"
#include "records/StoreConnection.h"
#include "records/modMain.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kCoverImageStatement =
    "SELECT ZCOMPRESSEDIMAGEDATA FROM ZLAZYCOVERIMAGEDATA WHERE ZCOVERIMAGE=?";

// A child of a folder must stay in that folder: a name that is empty, "." or "..", or that holds
// a slash or NUL names no child (it comes from the store or the record, not from the user).
fs::path childOf(const fs::path& folder, std::string_view name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    throw vt::UnusableFileNameError("No file or folder can be named \"" + std::string(name) +
                                    "\" in " + folder.string());
  }
  return folder / std::string(name);
}

}  // namespace

vt::WriteOutcome MediaItem::CopyImage() {
  return copyCoverImageTo(std::to_string(ID) + ".jpg");
}

vt::WriteOutcome MediaItem::CopyImageUUID() {
  return copyCoverImageTo(uuid + ".jpg");
}

vt::WriteOutcome MediaItem::copyCoverImageTo(const std::string& fileName) const {
  vt::StoreConnection& store =
      *vt::require(modMain::deliciousSQLLiteDB, "There is no library store connection");
  // No row means no image. A store without the table of images is no store the export can
  // read (StoreError), and one that cannot be read raises its error (StoreReadError), so neither
  // passes for a library without covers.
  auto result = vt::selectFromStore(store, kCoverImageStatement, {CoverImage});
  if (result->atEnd()) {
    return vt::WriteOutcome::written();
  }
  const std::string bytes = result->text("ZCOMPRESSEDIMAGEDATA");
  if (bytes.empty()) {
    return vt::WriteOutcome::written();
  }

  const fs::path& imageFolder =
      vt::require(modMain::ImageExportDir, "No image folder is set").value();
  const fs::path typeFolder = childOf(imageFolder, MediaType);
  std::error_code ignored;
  if (!fs::exists(typeFolder, ignored)) {
    fs::create_directory(typeFolder, ignored);
  }
  // The new bytes take the old file's place whole, or the old file stays; the run goes on past a
  // cover that cannot be written and tells of it at the end of its phase.
  return vt::writeFileAtomically(childOf(typeFolder, fileName), bytes,
                                 {.ownerOnly = false, .durable = false});
}
