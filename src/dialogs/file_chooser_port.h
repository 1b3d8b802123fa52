#pragma once
// How the dialogs ask the user for files and folders. The window build shows the platform's
// file dialogs and folder browser; tests answer from a script.

#include <optional>
#include <string>
#include <vector>

namespace lumora {

struct FileDialogRequest {
  std::string title;           // UTF-8; empty: the platform's own title
  std::string filter;          // the string table's form: "text|patterns|text|patterns|"
  std::string directory;       // where the dialog starts; empty: the platform's choice
  std::string default_suffix;  // save dialogs: added when the typed name has none (".lst")
};

class FileChooserPort {
 public:
  virtual ~FileChooserPort() = default;
  // Existing files chosen for opening, in the order the dialog gives them; empty when cancelled.
  virtual std::vector<std::string> OpenFiles(const FileDialogRequest& request) = 0;
  // One existing file; nothing when cancelled.
  virtual std::optional<std::string> OpenFile(const FileDialogRequest& request) = 0;
  // A file to write, after the platform confirmed overwriting an existing one; nothing when
  // cancelled.
  virtual std::optional<std::string> SaveFile(const FileDialogRequest& request) = 0;
  // A file-system folder, starting at `start`; nothing when cancelled.
  virtual std::optional<std::string> ChooseFolder(const std::string& title,
                                                  const std::string& start) = 0;
};

}  // namespace lumora
