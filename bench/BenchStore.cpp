// Writes a synthetic Delicious Library 2 store for the benchmark: N titles (default 10,000) of
// all eight media types with realistic field sizes, a 1-3 KB HTML description for most titles, a
// 30 KB cover for one title in ten, 100 shelves holding the titles, and 50 borrowers with three
// loans each. The same N always gives the same store.
//
//   vt_bench_store FILE [N]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "support/StoreBuilder.h"

namespace {

// Each title takes its type from this list by index, as i % 8 in main, so title 0 is a Book and
// title 9 is Music; each type gets N / 8 titles, give or take one.
constexpr const char* kMediaTypes[] = {"Book",     "Music",  "Movie", "VideoGame",
                                       "Software", "Gadget", "Toy",   "Tool"};
constexpr int kShelves = 100;
constexpr int kBorrowers = 50;
constexpr int kLoansPerBorrower = 3;

// One word holds an apostrophe, so titles, publishers, notes and descriptions built from these
// words can contain a single quote.
const std::vector<std::string> kWords = {
    "river", "shadow",  "garden", "empire", "silent", "winter", "glass",   "orchard",
    "north", "letters", "harbor", "crown",  "little", "stone",  "light",   "machine",
    "night", "paper",   "summer", "secret", "island", "voyage", "broken",  "history",
    "salt",  "thunder", "copper", "velvet", "hollow", "signal", "lantern", "O'Neill's"};
// Some names hold non-ASCII letters, so author lines are not plain ASCII.
const std::vector<std::string> kNames = {
    "Ann Hollis",   "Bruno Keller",  "Chiara Conti", "Dmitri Volkov", "Élodie Martin",
    "Frank O'Hara", "Grace Liu",     "Hiro Tanaka",  "Ingrid Berg",   "José Núñez",
    "Kofi Mensah",  "Lena Vogel",    "Marta Nowak",  "Nils Ek",       "Olu Adeyemi",
    "Priya Raman",  "Quentin Blake", "Rosa Díaz",    "Søren Holm",    "Tomás Ruiz"};
const std::vector<std::string> kGenres = {"Fiction",   "History",   "Science", "Jazz",   "Rock",
                                          "Classical", "Drama",     "Comedy",  "Action", "Kids",
                                          "Strategy",  "Reference", "Travel",  "Cooking"};
const std::vector<std::string> kFeatures = {"Hardcover", "Paperback",   "Widescreen", "Remastered",
                                            "Box set",   "Illustrated", "Import",     "Limited"};

// All randomness comes from one generator seeded once, so the output depends only on the seed and
// the order of calls; moving or adding a call in main changes every value drawn after it.
class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  // Both ends are included; low must not exceed high, so pick needs a non-empty vector.
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
  template <class T>
  const T& pick(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(between(0, static_cast<int>(items.size()) - 1))];
  }

  // Words up to a length between low and high characters.
  std::string words(int low, int high) {
    // Starts with one capitalised word and adds whole words until the length is reached, then cuts
    // at it, so text can end mid-word; with length 12 and the picks "river", "shadow" it gives
    // "River shadow", and with length 5 and "lantern" it gives "Lante".
    const auto length = static_cast<std::size_t>(between(low, high));
    std::string text = pick(kWords);
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    while (text.size() < length) {
      text += " " + pick(kWords);
    }
    return text.substr(0, length);
  }

  // One to three items, one per line, as the store keeps names, genres and features.
  std::string lines(const std::vector<std::string>& items) {
    std::string text = pick(items);
    // Adds zero to two more picks; picks are independent, so an item can repeat within one value.
    for (int n = between(0, 2); n > 0; --n) {
      text += "\n" + pick(items);
    }
    return text;
  }

  std::string digits(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      text += static_cast<char>('0' + between(0, 9));
    }
    return text;
  }

  // 32 upper-case hex digits with a dash before digits 8, 12, 16 and 20, giving 8-4-4-4-12 groups
  // and 36 characters.
  std::string uuid() {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 32; ++i) {
      if (i == 8 || i == 12 || i == 16 || i == 20) {
        text += '-';
      }
      text += kHex[between(0, 15)];
    }
    return text;
  }

  // A whole part of 1 to 89 and two random digits, for example "42.07"; cents can start with zero.
  std::string price() { return std::to_string(between(1, 89)) + "." + digits(2); }

  // Paragraphs are added while the text is more than 20 characters short of the target, and one
  // paragraph is at most 309 characters, so the result can exceed the target by up to 294
  // characters with the closing tag; it is never shorter than the two tags.
  std::string html(int low, int high) {
    const auto length = static_cast<std::size_t>(between(low, high));
    std::string text = "<div class=\"description\">";
    while (text.size() + 20 < length) {
      text += "<p>" + words(60, 300) + ".</p>\n";
    }
    return text + "</div>";
  }

  // Four fixed bytes, then one random byte per step until size is reached, so the result is
  // exactly size bytes when size is at least 4.
  std::string cover(std::size_t size) {
    std::string bytes = "\xFF\xD8\xFF\xE0";
    bytes.reserve(size);
    while (bytes.size() < size) {
      bytes += static_cast<char>(between(0, 255));
    }
    return bytes;
  }

 private:
  std::mt19937 random_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: vt_bench_store FILE [N]\n";
    return 2;
  }
  const std::filesystem::path file = argv[1];
  const int count = argc == 3 ? std::atoi(argv[2]) : 10000;
  if (count < 1) {
    std::cerr << "vt_bench_store: N must be at least 1\n";
    return 2;
  }

  // Adding N to the seed gives each N its own sequence, so stores of different sizes do not share
  // their first titles.
  Generator gen(20090101u + static_cast<unsigned>(count));
  vt::test::StoreBuilder store;
  std::vector<int> titles;
  titles.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const std::string type = kMediaTypes[i % 8];
    const bool software = type == "VideoGame" || type == "Software";
    vt::test::StoreTitle t;
    t.type = type;
    t.title = gen.words(10, 80);
    if (gen.chance(0.4)) {
      // Only four titles in ten get a full title, which repeats the title before a colon and a
      // subtitle.
      t.fullTitle = *t.title + ": " + gen.words(10, 60);
    }
    t.uuid = gen.uuid();
    t.asin = "B" + gen.digits(9);
    t.upc = gen.digits(13);
    t.author = gen.lines(kNames);
    t.publisher = gen.words(8, 40);
    t.genre = gen.lines(kGenres);
    t.features = gen.lines(kFeatures);
    if (software) {
      t.platform = "Mac OS X";
    }
    if (type == "Movie") {
      t.mpaaRating = "PG-13";
    }
    t.mediaCount = std::to_string(gen.between(1, 3));
    t.published = std::to_string(gen.between(-400000000, 230000000));
    // Whole units plus thousandths: draws of 1234 and 567 give 150001234.567.
    t.created = 150000000.0 + gen.between(0, 80000000) + gen.between(0, 999) / 1000.0;
    t.price = gen.price();
    t.currentValue = gen.price();
    t.paid = gen.price();
    t.purchaseDate = std::to_string(gen.between(100000000, 230000000));
    // Always a half value, from 1.5 to 4.5.
    t.netRating = std::to_string(gen.between(1, 4)) + ".5";
    t.rating = std::to_string(gen.between(0, 5));
    t.hasExperienced = gen.chance(0.5) ? "1" : "0";
    t.condition = gen.chance(0.7) ? "Good" : "Like New";
    t.location = "Room " + std::to_string(gen.between(1, 9)) + ", shelf " + gen.digits(2);
    t.owner = "Me";
    if (gen.chance(0.2)) {
      t.associatedURL = "http://www.example.com/items/" + gen.digits(8) + "?ref=lib";
    }
    if (gen.chance(0.5)) {
      // One note in ten gets a Windows-style path, so some notes contain backslashes.
      t.notes = gen.words(10, 200) + (gen.chance(0.1) ? " C:\\backup\\list" : "");
    }
    if (gen.chance(0.85)) {
      t.description = gen.html(1024, 3072);
    }
    // Titles 0, 10, 20 and so on get a cover, 1,000 of them for N = 10,000; the cover is drawn
    // last, so its bytes follow all the title's other draws.
    if (i % 10 == 0) {
      t.cover = gen.cover(30 * 1024);
    }
    titles.push_back(store.addTitle(t));
  }

  // Title i goes to shelf i % 100, so each title is on exactly one shelf; with N below 100 the
  // last shelves stay empty.
  std::vector<std::vector<int>> onShelf(kShelves);
  for (std::size_t i = 0; i < titles.size(); ++i) {
    onShelf[i % kShelves].push_back(titles[i]);
  }
  // Shelf names and identifiers are drawn after every title, so they differ between values of N.
  for (int s = 0; s < kShelves; ++s) {
    store.addShelf("Shelf " + std::to_string(s + 1) + " " + gen.words(5, 20), gen.uuid(),
                   onShelf[static_cast<std::size_t>(s)]);
  }

  for (int b = 0; b < kBorrowers; ++b) {
    const int person = store.addPerson(gen.uuid() + ":ABPerson");
    for (int l = 0; l < kLoansPerBorrower; ++l) {
      // Lent titles are drawn with replacement, so a title can be lent more than once, even to the
      // same borrower.
      const int lent = titles[static_cast<std::size_t>(gen.between(0, count - 1))];
      store.addLoan(person, lent, 250000000.0 + gen.between(0, 30000000));
    }
  }

  store.write(file);
  std::printf("%s: %d titles, %d shelves, %d borrowers, %d loans\n", file.c_str(), count, kShelves,
              kBorrowers, kBorrowers * kLoansPerBorrower);
  return 0;
}
