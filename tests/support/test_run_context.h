/*
 * Builds a settings store over two ini paths in a new folder, then a run context on that store and
 * a host event port that does nothing. The constructor also loads settings and sets the identity,
 * so a test can use the context at once through * and ->, or reach the store directly.
 */
#pragma once
// A run context for tests of the view and the main frame: its settings files in a fresh
// temporary folder, no host event, and the identity a test asks for.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/run_context.h"

namespace lumora::testing {

class NoHostEvent final : public HostEventPort {
 public:
  bool OpenHostEvent(std::u16string_view) override { return false; }
  void ResetHostEvent() override {}
  void SignalHostEvent() override {}
  void CloseHostEvent() override {}
};

class TestRunContext {
 public:
  explicit TestRunContext(std::int32_t lang = 0) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "lumora2-context-XXXXXX").string();
    // mkdtemp fills in the XXXXXX inside pattern itself, so pattern is the folder's real name only
    // after the call succeeds.
    if (::mkdtemp(pattern.data()) != nullptr)
      dir_ = pattern;
    store_ = std::make_unique<SettingsStore>(
        SettingsLocations{(dir_ / "machine.ini").string(), (dir_ / "user.ini").string()});
    context_ = std::make_unique<RunContext>(*store_, host_event_);
    context_->LoadSettingsFor(0, false);
    RunIdentity identity;
    identity.board = 0;
    identity.title = "Lumora2";
    identity.lang = lang;
    context_->SetIdentity(identity);
  }
  ~TestRunContext() {
    // The context was built on *store_, so it goes first and the folder last; the error code keeps
    // remove_all from throwing out of a destructor.
    context_.reset();
    store_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  TestRunContext(const TestRunContext&) = delete;
  TestRunContext& operator=(const TestRunContext&) = delete;

  RunContext& operator*() { return *context_; }
  RunContext* operator->() { return context_.get(); }
  SettingsStore& store() { return *store_; }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  NoHostEvent host_event_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<RunContext> context_;
};

}  // namespace lumora::testing
