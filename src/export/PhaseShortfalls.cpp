/*
 * Builds the end-of-phase messages for what a phase could not store. LostCovers counts failed
 * cover writes and keeps only the first reason, and serverWarningsMessage summarizes the
 * connection's warnings. Both return nothing when their count is zero.
 */
#include "export/PhaseShortfalls.h"

#include <utility>

#include "records/modMain.h"

namespace vt {

namespace {

// "1 cover image", "3 cover images".
std::string counted(std::uint64_t count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

LostCovers::LostCovers(std::string mediaType) : mediaType_(std::move(mediaType)) {}

void LostCovers::note(const WriteOutcome& written) {
  if (written.ok()) {
    return;
  }
  // The post-increment tests the old count, so only the first failure sets the reason; later
  // failures only add to the count.
  if (count_++ == 0) {
    firstReason_ = written.reason();
  }
}

std::optional<std::string> LostCovers::message() const {
  if (count_ == 0) {
    return std::nullopt;
  }
  // Without an image folder the path is just the media type, such as "Movie".
  const std::filesystem::path folder = modMain::ImageExportDir
                                           ? *modMain::ImageExportDir / mediaType_
                                           : std::filesystem::path(mediaType_);
  return counted(count_, "cover image", "cover images") + " could not be written to " +
         folder.string() + ": " + firstReason_;
}

std::optional<std::string> serverWarningsMessage(const MySqlConnection::Warnings& warnings,
                                                 const std::string& what) {
  if (warnings.count == 0) {
    return std::nullopt;
  }
  return "The server gave " + counted(warnings.count, "warning", "warnings") +
         " while storing the " + what + "; the first: " + warnings.first;
}

}  // namespace vt
