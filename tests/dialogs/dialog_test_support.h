#pragma once
// What the dialog tests share: the application object, controls by number, a modal run with
// the user's actions inside it, scripted file dialogs and a scratch folder.

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/file_chooser_port.h"
#include "support/qt_application.h"

namespace lumora::testing {

// The program's application object (support/qt_application.h makes it before the first test and
// deletes it after the last, so that nothing of it outlives Qt's own globals).
inline QApplication& App() {
  return *static_cast<QApplication*>(QCoreApplication::instance());
}

template <typename T>
T* Control(QWidget& dialog, int id) {
  return dialog.findChild<T*>(QString::number(id));
}

// Runs `run` (which shows a modal dialog); `act` runs inside the dialog's event loop, as a user
// would, with the dialog that is showing.
inline int RunModal(const std::function<int()>& run, std::function<void(QDialog&)> act) {
  QTimer::singleShot(0, [act = std::move(act)] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr)
      return;
    act(*dialog);
    if (dialog->isVisible())
      dialog->reject();  // an action that left it open: close it, the test checks the rest
  });
  return run();
}

// Answers the file dialogs from queues and records what was asked.
class ScriptedFileDialogs final : public FileChooserPort {
 public:
  std::vector<std::string> OpenFiles(const FileDialogRequest& request) override {
    requests.push_back(request);
    return Next(open_files, std::vector<std::string>{});
  }
  std::optional<std::string> OpenFile(const FileDialogRequest& request) override {
    requests.push_back(request);
    return Next(open_file, std::optional<std::string>{});
  }
  std::optional<std::string> SaveFile(const FileDialogRequest& request) override {
    requests.push_back(request);
    return Next(save_file, std::optional<std::string>{});
  }
  std::optional<std::string> ChooseFolder(const std::string& title,
                                          const std::string& start) override {
    folder_requests.push_back({title, start});
    return Next(folders, std::optional<std::string>{});
  }

  std::deque<std::vector<std::string>> open_files;  // empty answer: cancelled
  std::deque<std::optional<std::string>> open_file;
  std::deque<std::optional<std::string>> save_file;
  std::deque<std::optional<std::string>> folders;
  std::vector<FileDialogRequest> requests;
  std::vector<std::pair<std::string, std::string>> folder_requests;

 private:
  template <typename T>
  static T Next(std::deque<T>& queue, T cancelled) {
    if (queue.empty())
      return cancelled;
    T answer = std::move(queue.front());
    queue.pop_front();
    return answer;
  }
};

// A fresh folder under the system's temporary folder, removed with the object.
class ScratchFolder {
 public:
  ScratchFolder() {
    path_ = std::filesystem::temp_directory_path() /
            ("lumora_dialogs_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const {
    return path_ / std::filesystem::path(std::u8string(name.begin(), name.end()));
  }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

}  // namespace lumora::testing
