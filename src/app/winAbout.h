#pragma once

#include <QDialog>
#include <string>

// The About window: the program's name, version and build number with the maker's notice line,
// and a link to the maker's web address. A movable modal dialog that goes when it is closed; the
// next About makes a new one.
class winAbout : public QDialog {
  Q_OBJECT

 public:
  // Lays the window out, creates its controls and opens it (Event_Open).
  explicit winAbout(QWidget* parent = nullptr);

  void Layout();
  void CreateControls();
  void _CreateControls0();
  void PushButton1_Action();
  bool StaticText2_MouseDown(int x, int y);
  void Event_Open();
};

namespace vt {

// The maker's web address: the link label's text and what a click on it opens.
inline constexpr const char* kMakerAddress = "https://vellumtide.example.org/";
// The maker's notice line, the second line of the About text.
inline constexpr const char* kMakerNotice = "Copies Delicious Library 2 catalogues into MySQL.";

// "Vellumtide <major>.<minor> Build <build>", a carriage return and a line feed, then the
// maker's notice line.
std::string aboutText(int major, int minor, int build);
// The About text of this build (the project's version numbers).
std::string aboutText();

}  // namespace vt
