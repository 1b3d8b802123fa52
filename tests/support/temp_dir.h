#pragma once
// A fresh, empty folder under the system's temporary folder, made when constructed and removed
// with everything in it when destroyed. The name is unique (mkdtemp), so tests that run at the
// same time never share a folder. An empty path() means the folder could not be made.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace lumora::testing {

class TempDir {
 public:
  // `prefix` names the folder for a person reading /tmp: "<prefix>-XXXXXX".
  explicit TempDir(const std::string& prefix = "lumora2-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) != nullptr)
      path_ = pattern;
  }
  ~TempDir() {
    if (path_.empty())
      return;
    std::error_code ignored;
    // Tests may leave read-only folders behind: let everything be removed.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // path() / name
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace lumora::testing
