#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Person.h"

namespace vt {

// The system address book: the user's vCard files, read once when the book is taken.
//
// Every "*.vcf" file (any letter case) directly in the folder is read, in file-name order, one or
// more cards per file (see readVCards for what a card needs). Only regular files (or links to
// them) are read; a FIFO, a device or a folder of that name is left out, so taking the book never
// waits. A missing folder, or one without such files, is an empty book. The book does not notice
// later changes to the files.
class AddressBook {
 public:
  // Reads the cards of one folder.
  explicit AddressBook(const std::filesystem::path& folder);

  // The user's book: $XDG_DATA_HOME/contacts, $XDG_DATA_HOME defaulting to ~/.local/share.
  static std::shared_ptr<AddressBook> openUserBook();
  static std::filesystem::path userFolder();

  // The persons one of whose card's decoded property values contains the text, ignoring letter
  // case (Unicode case folding), in file order; each person once. Empty text matches nobody: a
  // borrower without an identifier must not take the name of whoever is in the book.
  std::vector<Person> search(std::string_view text) const;

  std::size_t size() const { return people_.size(); }

 private:
  void add(const std::string& foldedValue, std::size_t card);

  std::vector<Person> people_;
  // The case-folded search values of all cards, one after another with a NUL after each, so a
  // search is one scan of one string. Value i spans [valueBegins_[i], valueEnds_[i]) and
  // belongs to card valueCards_[i]; a card's values are contiguous and end at cardEnds_[card].
  std::string folded_;
  std::vector<std::size_t> valueBegins_;
  std::vector<std::size_t> valueEnds_;
  std::vector<std::size_t> valueCards_;
  std::vector<std::size_t> cardEnds_;
};

}  // namespace vt
