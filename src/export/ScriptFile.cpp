/*
 * Ties one Make Script run to its AtomicFile: the constructor hands the surface an ostream over
 * the file's buffer as exportText, and writeScriptLine writes each statement there. Both
 * putInPlace and the destructor drop that stream first, so the surface never keeps a stream over a
 * file that has been committed or dropped.
 */
#include "export/ScriptFile.h"

#include <memory>

#include "export/ExportSurface.h"
#include "platform/Errors.h"

namespace vt {

ScriptFile::ScriptFile(ExportSurface& surface, const std::filesystem::path& file)
    // Written through a symbolic link, as a file opened at that name would be.
    : surface_(surface), file_(file, {.ownerOnly = false, .durable = true, .throughLinks = true}) {
  if (!file_.opened()) {
    return;
  }
  auto stream = std::make_unique<std::ostream>(&file_.buffer());
  stream_ = stream.get();
  surface_.exportText = std::move(stream);
}

ScriptFile::~ScriptFile() {
  close();
}

void ScriptFile::close() {
  // exportText is reset only while it still holds this script's stream; a stream that the surface
  // got from elsewhere stays.
  if (stream_ != nullptr && surface_.exportText.get() == stream_) {
    surface_.exportText.reset();
  }
  stream_ = nullptr;
}

WriteOutcome ScriptFile::putInPlace() {
  close();
  return file_.commit();
}

void writeScriptLine(ExportSurface& surface, std::string statement) {
  std::ostream& out = *require(surface.exportText, "The script file is not open");
  // The statement is kept in scriptsql before it is written, so the surface holds the last line
  // written.
  surface.scriptsql = std::move(statement);
  out.write(surface.scriptsql.data(), static_cast<std::streamsize>(surface.scriptsql.size()));
  out.put('\n');
}

}  // namespace vt
