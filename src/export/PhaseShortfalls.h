#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/WriteOutcome.h"
#include "records/MySqlConnection.h"

namespace vt {

// The covers of one titles phase that could not be written. The run goes on past each one and
// tells of them once, at the end of the phase.
class LostCovers {
 public:
  // The covers of that media type, which go into its folder under the image folder.
  explicit LostCovers(std::string mediaType);

  // Counts the cover when its write failed, keeping the first reason.
  void note(const WriteOutcome& written);
  // "<n> cover images could not be written to <folder>: <first reason>", or nothing when every
  // cover was written.
  std::optional<std::string> message() const;

 private:
  std::string mediaType_;
  std::uint64_t count_ = 0;
  std::string firstReason_;
};

// What the server said of a phase's rows, from the connection's warnings of the phase: their
// number and the first one's text, or nothing when there were none. `what` names the rows
// ("shelves", "Book titles").
std::optional<std::string> serverWarningsMessage(const MySqlConnection::Warnings& warnings,
                                                 const std::string& what);

}  // namespace vt
