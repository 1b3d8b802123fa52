/*
 * Stands in for the board, the named objects, the board chooser, the main frame and the system
 * while start-up is tested. A test creates one Log, hands it to the fakes, sets their public
 * answer fields, runs start-up and then reads the log and the recorded arguments. The fakes keep a
 * reference to the log, so it must outlive them. Some calls, such as CloseIPDev and SetTextLocale,
 * leave their trace in a field and not in the log, so their order among the logged calls cannot be
 * checked.
 */
#pragma once
// Fakes of the start-up ports. They share one log, so tests can check the order of what
// start-up did, and answer what the board, the system or a user would have answered.

#include <optional>
#include <string>
#include <vector>

#include "core/text_convert.h"
#include "shell/lumora_app.h"
#include "shell/startup_ports.h"

namespace lumora::testing {

using Log = std::vector<std::string>;

class FakeBoard final : public StartupBoard {
 public:
  explicit FakeBoard(Log& log) : log_(log) {}
  // Sets the list and the count together. A test can afterwards change count alone to make the
  // enumeration return a number that does not match the list.
  void Attach(std::vector<std::int32_t> boards) {
    attached = boards;
    count = static_cast<std::int32_t>(boards.size());
  }
  void DisableIPErrorMessage() override { log_.push_back("disable-message"); }
  void DisableIPErrorSkip() override { log_.push_back("disable-skip"); }
  std::int32_t EnumAttachIPDev(BoardList& boards) override {
    log_.push_back("enumerate");
    // Clears entries left by the caller, then copies as many boards as fit. Attach({4, 7}) gives
    // 4, 7 and zeros, and returns 2. With more boards than entries the rest are dropped, while the
    // full count is still returned.
    boards.fill(0);
    for (std::size_t i = 0; i < attached.size() && i < boards.size(); ++i)
      boards[i] = attached[i];
    return count;
  }
  std::int32_t GetIPLastError() override { return last_error; }
  float IPLibVersion(std::int32_t device) override {
    version_device = device;
    return version;
  }
  std::optional<std::string> DriverProductVersion() override { return product_version; }
  void CloseIPDev(std::int32_t device) override { closed.push_back(device); }
  std::string ServicePlace() override { return service_place; }

  std::vector<std::int32_t> attached;
  std::int32_t count = 0;
  std::int32_t last_error = 0;
  float version = 0.0f;
  // Stays -1 until a version is asked for, so a query for device 0 can be told from no query.
  std::int32_t version_device = -1;
  std::optional<std::string> product_version;
  std::vector<std::int32_t> closed;
  std::string service_place;

 private:
  Log& log_;
};

class FakeObjects final : public NamedObjects {
 public:
  explicit FakeObjects(Log& log) : log_(log) {}
  // Records the name before answering, so a failed open is seen in the log too. The name is kept
  // as UTF-8 to compare with plain string literals.
  bool OpenHostEvent(std::u16string_view event_name) override {
    opened_events.push_back(ToUtf8(event_name));
    log_.push_back("open-event " + ToUtf8(event_name));
    return event_exists;
  }
  void ResetHostEvent() override { log_.push_back("reset-event"); }
  void SignalHostEvent() override { log_.push_back("signal-event"); }
  void CloseHostEvent() override { log_.push_back("close-event"); }
  LockOutcome AcquireInstanceLock(const std::string& name) override {
    lock_name = name;
    log_.push_back("lock " + name);
    return lock;
  }
  void ReleaseInstanceLock() override { log_.push_back("release-lock"); }
  bool FindWindow(const std::string& title) override {
    log_.push_back("find " + title);
    return window_exists;
  }
  void SendCopyData(const std::string& title, const ParamInfo::Bytes& record) override {
    log_.push_back("send " + title);
    sent.push_back(record);
  }
  void BringToFront(const std::string& title) override { log_.push_back("front " + title); }

  // The defaults let start-up succeed: the event exists and the lock is free. A test changes the
  // one answer it is about.
  bool event_exists = true;
  LockOutcome lock = LockOutcome::kAcquired;
  bool window_exists = true;
  std::vector<std::string> opened_events;
  std::string lock_name;
  // Copies of the records in sending order; the first belongs to the first "send" line of the log.
  std::vector<ParamInfo::Bytes> sent;

 private:
  Log& log_;
};

class FakeChooser final : public BoardChooser {
 public:
  explicit FakeChooser(Log& log) : log_(log) {}
  std::optional<std::int32_t> ChooseBoard(std::span<const std::int32_t> boards,
                                          std::int32_t offered) override {
    log_.push_back("choose");
    // A span does not own its numbers, so they are copied for checks made after the call.
    shown.assign(boards.begin(), boards.end());
    proposal = offered;
    return answer;
  }
  // Empty unless a test sets it, which means that no board was chosen.
  std::optional<std::int32_t> answer;
  std::vector<std::int32_t> shown;
  // Keeps -100 while the chooser has not been asked.
  std::int32_t proposal = -100;

 private:
  Log& log_;
};

class FakeFrame final : public MainFramePort {
 public:
  explicit FakeFrame(Log& log) : log_(log) {}
  bool Create(RunContext&) override {
    log_.push_back("create-frame");
    return create_ok;
  }
  void SetLargeIcon() override { log_.push_back("icon"); }
  // A state other than hidden or normal is logged as minimized.
  void Show(ShowState state) override {
    shows.push_back(state);
    log_.push_back(state == ShowState::kHidden   ? "show hidden"
                   : state == ShowState::kNormal ? "show normal"
                                                 : "show minimized");
  }
  void PaintNow() override { log_.push_back("paint"); }
  void SetTitle(const std::string& new_title) override {
    title = new_title;
    log_.push_back("title " + new_title);
  }
  bool create_ok = true;
  std::vector<ShowState> shows;
  std::string title;

 private:
  Log& log_;
};

class FakeSystem final : public SystemPort {
 public:
  explicit FakeSystem(Log& log) : log_(log) {}
  // Returns at once; the log line, such as "sleep 500", shows the wait that was asked for.
  void Sleep(int milliseconds) override { log_.push_back("sleep " + std::to_string(milliseconds)); }
  void SetTextLocale(bool is_english) override { english = is_english; }
  std::string ExecutablePath() override { return "/opt/lumora2/bin/lumora2"; }
  // Empty until the locale is set, so "not called" differs from false.
  std::optional<bool> english;

 private:
  Log& log_;
};

}  // namespace lumora::testing
