/*
 * Runs Python's plistlib in a child process to read files the program wrote, as an outside check
 * of its property lists. runPython writes the script into the test's folder, runs it through the
 * shell with every path quoted, and collects standard output and error together. plistlibJson
 * returns that text unchanged. plistlibReading instead loads the file strictly as XML and parses
 * the printed JSON object into a PlistlibReading.
 */
#include "support/Plistlib.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <cstdio>
#include <memory>

namespace vt::test {

namespace {

std::string python() {
  // Prefers the system interpreter and otherwise leaves the lookup to the shell's PATH.
  return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

struct PipeCloser {
  // Lets unique_ptr close a popen stream with pclose, which also waits for the child to end.
  void operator()(FILE* pipe) const { pclose(pipe); }
};

// Prints a value as JSON: data as "<data>" and its base64, a date as "<date>" and its text.
const std::string kPrintTyped = R"(import base64, datetime, json, plistlib, sys
def typed(value):
    if isinstance(value, bytes):
        return "<data>" + base64.b64encode(value).decode("ascii")
    if isinstance(value, datetime.datetime):
        return "<date>" + value.strftime("%Y-%m-%dT%H:%M:%SZ")
    raise TypeError(type(value))
)";

// Reads the file in whatever format plistlib detects. When reading fails, Python prints a
// traceback instead of JSON, which the merged error output carries back.
const std::string kPlistlibLoad = kPrintTyped + R"(with open(sys.argv[1], "rb") as f:
    print(json.dumps(plistlib.load(f), default=typed))
)";

// One line: {"value": ...} or {"refused": "..."}.
const std::string kPlistlibLoadAsXml = kPrintTyped + R"(try:
    with open(sys.argv[1], "rb") as f:
        value = plistlib.load(f, fmt=plistlib.FMT_XML)
except Exception as error:
    print(json.dumps({"refused": type(error).__name__ + ": " + str(error)}))
else:
    print(json.dumps({"value": value}, default=typed))
)";

}  // namespace

std::string runPython(const TempDir& dir, const std::string& script,
                      std::initializer_list<std::filesystem::path> arguments) {
  // Every call writes the same peer.py, replacing the script of an earlier call in that folder.
  const auto scriptFile = dir.write("peer.py", script);
  // Each path is wrapped in single quotes for the shell, so a path must not itself hold a single
  // quote.
  std::string command = python() + " '" + scriptFile.string() + "'";
  for (const auto& argument : arguments) {
    command += " '" + argument.string() + "'";
  }
  // Error output joins standard output, so a traceback lands in the returned text.
  command += " 2>&1";
  std::unique_ptr<FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    // A command that cannot be started fails the test and gives empty text.
    return std::string();
  }
  std::string output;
  char buffer[4096];
  // Reads until end of file or an error; the child's exit status is never looked at.
  while (std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe.get())) {
    output.append(buffer, read);
  }
  return output;
}

std::string plistlibJson(const TempDir& dir, const std::filesystem::path& file) {
  return runPython(dir, kPlistlibLoad, {file});
}

PlistlibReading plistlibReading(const TempDir& dir, const std::filesystem::path& file) {
  const QJsonObject printed = jsonObject(runPython(dir, kPlistlibLoadAsXml, {file}));
  PlistlibReading reading;
  // A missing key reads as an undefined QJsonValue. So why is empty when a value was read, and
  // value is undefined when the file was refused.
  reading.refused = printed.contains("refused");
  reading.why = printed["refused"].toString().toStdString();
  reading.value = printed["value"];
  return reading;
}

QJsonObject jsonObject(const std::string& text) {
  QJsonParseError parseError;
  QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(text), &parseError);
  // Both expectations print the whole text, so a traceback shows in the failure message.
  EXPECT_EQ(parseError.error, QJsonParseError::NoError) << text;
  EXPECT_TRUE(json.isObject()) << text;
  return json.object();
}

}  // namespace vt::test
