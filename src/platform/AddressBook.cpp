#include "platform/AddressBook.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "platform/FileDescriptor.h"
#include "platform/Text.h"
#include "platform/VCardReader.h"

namespace vt {

namespace {

std::string caseFolded(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
      .toCaseFolded()
      .toStdString();
}

std::vector<std::filesystem::path> vCardFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) {
    return files;
  }
  for (const auto& entry : entries) {
    std::error_code kindError;
    if (entry.is_regular_file(kindError) &&
        equalsIgnoreCase(entry.path().extension().string(), ".vcf")) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The whole file, or nothing when it cannot be read (an unreadable file is left out of the book).
// Only a regular file is read: the file is opened without waiting (a FIFO put in its place after
// the folder was listed would otherwise block the start-up until a writer comes) and its kind is
// checked on the open file itself.
std::optional<std::string> readWhole(const std::filesystem::path& file) {
  FileDescriptor in(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat status {};
  if (in.get() < 0 || ::fstat(in.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  std::string bytes;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t count = ::read(in.get(), buffer, sizeof buffer);
    if (count == 0) {
      return bytes;
    }
    if (count > 0) {
      bytes.append(buffer, static_cast<std::size_t>(count));
    } else if (errno != EINTR) {
      return std::nullopt;
    }
  }
}

std::filesystem::path homeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') {
    return home;
  }
  const passwd* user = getpwuid(getuid());
  return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "/";
}

}  // namespace

AddressBook::AddressBook(const std::filesystem::path& folder) {
  for (const auto& file : vCardFiles(folder)) {
    std::optional<std::string> text = readWhole(file);
    if (!text) {
      continue;
    }
    for (VCard& card : readVCards(*text)) {
      const std::size_t index = people_.size();
      people_.push_back(std::move(card.person));
      for (const std::string& value : card.searchValues) {
        add(caseFolded(value), index);
      }
      cardEnds_.push_back(folded_.size());
    }
  }
}

void AddressBook::add(const std::string& foldedValue, std::size_t card) {
  valueBegins_.push_back(folded_.size());
  folded_ += foldedValue;
  valueEnds_.push_back(folded_.size());
  valueCards_.push_back(card);
  folded_ += '\0';
}

std::filesystem::path AddressBook::userFolder() {
  // A relative XDG_DATA_HOME is invalid and ignored, as the XDG base directory rules say.
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  std::filesystem::path base = dataHome != nullptr ? dataHome : "";
  if (base.empty() || base.is_relative()) {
    base = homeFolder() / ".local" / "share";
  }
  return base / "contacts";
}

std::shared_ptr<AddressBook> AddressBook::openUserBook() {
  return std::make_shared<AddressBook>(userFolder());
}

std::vector<Person> AddressBook::search(std::string_view text) const {
  std::vector<Person> matches;
  const std::string needle = caseFolded(text);
  if (needle.empty()) {
    return matches;
  }
  std::size_t position = 0;
  while ((position = folded_.find(needle, position)) != std::string::npos) {
    // The value that holds the match's start; a match that runs past its end is no match.
    const auto next = std::upper_bound(valueBegins_.begin(), valueBegins_.end(), position);
    const auto value = static_cast<std::size_t>(std::distance(valueBegins_.begin(), next)) - 1;
    if (position + needle.size() > valueEnds_[value]) {
      ++position;
      continue;
    }
    const std::size_t card = valueCards_[value];
    matches.push_back(people_[card]);
    position = cardEnds_[card];  // each person once
  }
  return matches;
}

}  // namespace vt
