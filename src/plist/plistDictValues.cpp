// Typed reads and writes of scalar entries. Values are held as text: booleans as "true" or
// "false", numbers as their decimal text, dates as local calendar fields with a literal "Z".

#include <vector>

#include "platform/Text.h"
#include "plist/plistDict.h"

namespace {

constexpr const char* kDateType = "date";

// Returns the pieces between separators, and the last piece runs to the end of the text. For
// example "14:07" gives {"14","07"}, an empty text gives one empty piece, and "a::b" gives
// {"a","","b"}.
std::vector<std::string> splitAt(const std::string& text, char separator) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(separator, start);
    fields.push_back(text.substr(start, end - start));
    if (end == std::string::npos) {
      return fields;
    }
    start = end + 1;
  }
}

// Goes through vt::toNumber first, so the text is read as a number and then narrowed to 32 bits.
std::int32_t textToInt32(const std::string& text) {
  return vt::toInt32(vt::toNumber(text));
}

}  // namespace

// Clears the error first, so a report afterwards belongs to this call alone. A missing key, or a
// dict or array entry, gives an empty string plus a report, so an empty result alone does not mean
// failure.
std::string plistDict::GetValue(const std::string& key) {
  clearError();
  if (values.contains(key)) {
    return TypeOK(key) ? values.at(key) : std::string();
  }
  report("Key " + key + " does not exist");
  return std::string();
}

std::string plistDict::GetType(const std::string& key) const {
  return types.at(key);
}

std::string plistDict::GetString(const std::string& key) {
  return GetValue(key);
}

std::string plistDict::GetData(const std::string& key) {
  return GetValue(key);
}

// Only dict and array are refused; date, boolean and every other type name pass.
bool plistDict::TypeOK(const std::string& key) {
  const std::string& typeName = types.at(key);
  if (typeName == "dict" || typeName == "array") {
    report("Illegal Type: " + key + " is a " + typeName);
    return false;
  }
  return true;
}

// A dict or array key gives 0, while a date gives -1. TypeOK runs again inside GetValue.
std::int32_t plistDict::GetInteger(const std::string& key) {
  if (!TypeOK(key)) {
    return 0;
  }
  if (types.at(key) == kDateType) {
    report("Type Mismatch: " + key + " is a date");
    return -1;
  }
  return textToInt32(GetValue(key));
}

double plistDict::GetDouble(const std::string& key) {
  if (!TypeOK(key)) {
    return 0;
  }
  if (types.at(key) == kDateType) {
    report("Type Mismatch: " + key + " is a date");
    return -1;
  }
  return vt::toNumber(GetValue(key));
}

// Unlike GetValue, this does not clear the error first. Only the exact text "true" reads as true.
bool plistDict::GetBoolean(const std::string& key) {
  const std::string& typeName = types.at(key);
  if (typeName != "boolean") {
    report("Type Mismatch: " + key + " is a " + typeName);
    return false;
  }
  return values.at(key) == "true";
}

// The text before 'T' goes to parseDate, and the text after it, less a trailing 'Z', holds the
// time. Without a 'T', the whole text is parsed as a date and no time is set.
std::optional<vt::Date> plistDict::GetDate(const std::string& key) {
  if (!TypeOK(key)) {
    return std::nullopt;
  }
  const std::string text = GetValue(key);
  std::string datePart = text;
  std::string timePart;
  std::size_t t = text.find('T');
  if (t != std::string::npos) {
    datePart = text.substr(0, t);
    timePart = text.substr(t + 1);
    if (!timePart.empty() && timePart.back() == 'Z') {
      timePart.pop_back();
    }
  }
  std::optional<vt::Date> date = vt::Date::parseDate(datePart);
  if (!date) {
    // No date object at all rather than an arbitrary one: the caller sees that nothing was read.
    report("Could not create date object from " + key + "(" + text + ")");
    return std::nullopt;
  }
  if (!timePart.empty()) {
    // Fields that the time part lacks count as 0.
    std::vector<std::string> fields = splitAt(timePart, ':');
    // A time part of "14:07" splits into two fields, and resizing adds an empty third one for the
    // seconds.
    fields.resize(3);
    date->setLocalTime(textToInt32(fields[0]), textToInt32(fields[1]), textToInt32(fields[2]));
  }
  return date;
}

// Returns 2 for an unknown key, 1 when the stored type matches, and 0 with a report on a mismatch.
std::int32_t plistDict::CheckType(const std::string& key, const std::string& typeName) {
  clearError();
  if (!types.contains(key)) {
    return 2;
  }
  const std::string& stored = types.at(key);
  if (stored == typeName) {
    return 1;
  }
  report("Type Mismatch: " + key + " is a " + stored);
  return 0;
}

void plistDict::setScalar(const std::string& key, const std::string& typeName,
                          const std::string& value) {
  // Writes for both a new key (2) and a matching type (1), so a key keeps its first type and a set
  // of another type is dropped.
  if (CheckType(key, typeName) == 0) {
    return;
  }
  values.set(key, value);
  types.set(key, typeName);
}

void plistDict::SetString(const std::string& key, const std::string& value) {
  setScalar(key, "string", value);
}

void plistDict::SetData(const std::string& key, const std::string& value) {
  setScalar(key, "data", value);
}

void plistDict::SetInteger(const std::string& key, double value) {
  setScalar(key, "integer", vt::numberText(value));
}

void plistDict::SetDouble(const std::string& key, double value) {
  setScalar(key, "double", vt::numberText(value));
}

void plistDict::SetBoolean(const std::string& key, bool value) {
  setScalar(key, "boolean", value ? "true" : "false");
}

void plistDict::SetDate(const std::string& key, const vt::Date& value) {
  setScalar(key, kDateType, dateText(value));
}

// Pads 0 to 9 to two digits, so 7 gives "07" and 12 gives "12".
std::string plistDict::MakeTwo(std::int32_t n) {
  return n > 9 ? std::to_string(n) : "0" + std::to_string(n);
}

// The year is not padded. The 'T' and the colons are what GetDate splits on, and it drops the
// trailing 'Z' again.
std::string plistDict::dateText(const vt::Date& date) {
  return std::to_string(date.year()) + "-" + MakeTwo(date.month()) + "-" + MakeTwo(date.day()) +
         "T" + MakeTwo(date.hour()) + ":" + MakeTwo(date.minute()) + ":" + MakeTwo(date.second()) +
         "Z";
}
