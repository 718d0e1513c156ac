/*
 * Builds an in-memory, case-folded index of a folder's vCard files and answers substring searches
 * over it. The constructor appends each card's person to people_ and each of its search values to
 * one string through add. add records where each value starts and ends and which card owns it.
 * search scans that string once, maps each hit back to its value by binary search, and jumps past
 * the card after a match.
 */
#include "platform/AddressBook.h"

#include <pwd.h>
#include <unistd.h>

#include <QString>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "platform/RegularFile.h"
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
    // An entry whose kind cannot be read counts as not regular and is skipped.
    if (entry.is_regular_file(kindError) &&
        equalsIgnoreCase(entry.path().extension().string(), ".vcf")) {
      files.push_back(entry.path());
    }
  }
  // Sorting gives file-name order, because directory_iterator yields entries in no set order.
  std::sort(files.begin(), files.end());
  return files;
}

std::filesystem::path homeFolder() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') {
    return home;
  }
  // With HOME unset or empty, the password entry's home folder is used, and the root folder when
  // that is missing too.
  const passwd* user = getpwuid(getuid());
  return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "/";
}

}  // namespace

AddressBook::AddressBook(const std::filesystem::path& folder) {
  for (const auto& file : vCardFiles(folder)) {
    // A file that cannot be read is left out of the book.
    std::optional<std::string> text = readRegularFile(file).bytes;
    if (!text) {
      continue;
    }
    for (VCard& card : readVCards(*text)) {
      const std::size_t index = people_.size();
      people_.push_back(std::move(card.person));
      for (const std::string& value : card.searchValues) {
        add(caseFolded(value), index);
      }
      // This equals the next card's first value start, because add appends the NUL before
      // returning, so search resumes exactly there.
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
    // Example: values "ann" and "bo" give folded_ "ann\0bo\0" with begins {0,4}. A hit at 5 makes
    // upper_bound return end (index 2), so value 1 holds it.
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
