#include "export/ScriptFile.h"

#include <cerrno>
#include <system_error>

#include "export/ExportSurface.h"
#include "platform/Errors.h"

namespace vt {

namespace {

// The system's reason for the last failed file operation, or the fallback when it gave none.
std::string lastReason(const char* fallback) {
  const int code = errno;
  return code != 0 ? std::generic_category().message(code) : std::string(fallback);
}

}  // namespace

ScriptFile::ScriptFile(ExportSurface& surface, std::filesystem::path file)
    : surface_(surface), file_(std::move(file)), opened_(WriteOutcome::written()) {
  auto stream = std::make_unique<std::ofstream>();
  errno = 0;
  stream->open(file_, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!stream->is_open()) {
    opened_ = WriteOutcome::failed(lastReason("the file could not be opened for writing"));
    return;
  }
  stream_ = stream.get();
  surface_.exportText = std::move(stream);
}

ScriptFile::~ScriptFile() {
  if (stream_ != nullptr && surface_.exportText.get() == stream_) {
    surface_.exportText.reset();
  }
}

WriteOutcome ScriptFile::close() {
  if (stream_ == nullptr || surface_.exportText.get() != stream_) {
    return WriteOutcome::written();
  }
  const bool writtenSoFar = stream_->good();
  errno = 0;
  stream_->close();  // writes what is still buffered
  const bool failed = !writtenSoFar || stream_->fail();
  const WriteOutcome outcome =
      failed ? WriteOutcome::failed(lastReason("not every line could be written"))
             : WriteOutcome::written();
  surface_.exportText.reset();
  stream_ = nullptr;
  return outcome;
}

void writeScriptLine(ExportSurface& surface, std::string statement) {
  std::ostream& out = *require(surface.exportText, "The script file is not open");
  surface.scriptsql = std::move(statement);
  out.write(surface.scriptsql.data(), static_cast<std::streamsize>(surface.scriptsql.size()));
  out.put('\n');
}

}  // namespace vt
