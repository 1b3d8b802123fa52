#pragma once
// The about box (dialog 100): the program's name and version.

#include <QDialog>

namespace lumora {

class CAboutDlg final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kTemplate = 100;
  static constexpr int kOk = 1;

  explicit CAboutDlg(QWidget* parent = nullptr);
};

// The about command 57664: runs the about box modally and discards it.
inline constexpr int kAboutCommand = 57664;
void OnAppAbout(QWidget* parent);

}  // namespace lumora
