#include "export/ScriptFile.h"

#include <cerrno>
#include <system_error>

#include "app/Window1.h"
#include "platform/Errors.h"

namespace vt {

namespace {

// The system's reason for the last failed file operation, or the fallback when it gave none.
std::string lastReason(const char* fallback) {
  const int code = errno;
  return code != 0 ? std::generic_category().message(code) : std::string(fallback);
}

}  // namespace

ScriptFile::ScriptFile(Window1& window, std::filesystem::path file)
    : window_(window), file_(std::move(file)) {
  auto stream = std::make_unique<std::ofstream>();
  errno = 0;
  stream->open(file_, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!stream->is_open()) {
    openFailure_ = lastReason("the file could not be opened for writing");
    return;
  }
  stream_ = stream.get();
  window_.exportText = std::move(stream);
}

ScriptFile::~ScriptFile() {
  if (stream_ != nullptr && window_.exportText.get() == stream_) {
    window_.exportText.reset();
  }
}

std::optional<std::string> ScriptFile::close() {
  if (stream_ == nullptr || window_.exportText.get() != stream_) {
    return std::nullopt;
  }
  const bool writtenSoFar = stream_->good();
  errno = 0;
  stream_->close();  // writes what is still buffered
  std::optional<std::string> failure;
  if (!writtenSoFar || stream_->fail()) {
    failure = lastReason("not every line could be written");
  }
  window_.exportText.reset();
  stream_ = nullptr;
  return failure;
}

void writeScriptLine(Window1& window, std::string statement) {
  std::ostream& out = *require(window.exportText, "The script file is not open");
  window.scriptsql = std::move(statement);
  out.write(window.scriptsql.data(), static_cast<std::streamsize>(window.scriptsql.size()));
  out.put('\n');
}

}  // namespace vt
