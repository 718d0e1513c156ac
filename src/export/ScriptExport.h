#pragma once

#include <string>

namespace vt {

class ExportSurface;

// Make Script: the run that writes the library out as an SQL script file, without a server, and
// its sections: the schema, the shelves with their entries, the borrowers with their loans, and
// the titles of each chosen media type. Lines go to the surface's open exportText.
class ScriptExport {
 public:
  explicit ScriptExport(ExportSurface& surface);

  // The run: checks the settings, asks for the script file, writes every chosen section and
  // ends with "Status: Done. <n> processed.". The script takes the chosen name only when the run
  // gets that far; otherwise whatever stood there stays, and the message says that no script was
  // written.
  void DoMakeScript();
  // The schema section.
  void CreateDBScript();
  // The titles of one media type ("Book", "Music", ...).
  void ScriptMedia(const std::string& mediaType);
  // The shelves and their entries, then the line that links the entries to their shelves.
  void ScriptShelves();
  // The borrowers, each with its loans.
  void ScriptLoans();
  // A creation time of the store (seconds since 2001) as local SQL date-time text.
  static std::string GetHumanDate(const std::string& created);

 private:
  // The schema and every chosen section, until the window's closing ends the run.
  void writeSections();

  ExportSurface& surface_;
};

}  // namespace vt
