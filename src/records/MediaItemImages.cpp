#include <filesystem>
#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/Errors.h"
#include "records/MediaItem.h"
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

void MediaItem::CopyImage() {
  copyCoverImageTo(std::to_string(ID) + ".jpg");
}

void MediaItem::CopyImageUUID() {
  copyCoverImageTo(uuid + ".jpg");
}

void MediaItem::copyCoverImageTo(const std::string& fileName) const {
  vt::StoreConnection& store =
      *vt::require(modMain::deliciousSQLLiteDB, "There is no library store connection");
  // No image table or no row means no image; a store that cannot be read raises its error
  // instead (StoreReadError), so a damaged page never passes for a title without a cover.
  auto result = store.Select(kCoverImageStatement, {CoverImage});
  if (!result || result->atEnd()) {
    return;
  }
  const std::string bytes = result->text("ZCOMPRESSEDIMAGEDATA");
  if (bytes.empty()) {
    return;
  }

  const fs::path& imageFolder =
      vt::require(modMain::ImageExportDir, "No image folder is set").value();
  const fs::path typeFolder = childOf(imageFolder, MediaType);
  std::error_code ignored;
  if (!fs::exists(typeFolder, ignored)) {
    fs::create_directory(typeFolder, ignored);
  }
  // The new bytes take the old file's place whole, or the old file stays; a target that cannot
  // be written is skipped quietly.
  vt::writeFileAtomically(childOf(typeFolder, fileName), bytes,
                          {.ownerOnly = false, .durable = false});
}
