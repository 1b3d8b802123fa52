#pragma once
// What a served task signal changes on screen besides the picture: the status panes and the
// slider's thumb. Setting a pane's text lays it out (its width follows the text) and moving the
// thumb paints the slider; after every signal, that would cost the main thread more than the
// write and the answer. While held, the last text of each pane and the last thumb position are
// kept and shown together when the picture is shown, with the same pace. Everything else
// passes through at once, and a change made while nothing is held replaces what was kept.
//
// Threads: the serving core keeps (holding, in its turn) while the window's thread shows what was
// kept without the turn; what is kept is under a lock of its own, and only the window's thread
// touches the ports shown. Plain C++ over the view's own ports.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/message_port.h"
#include "view/view_ports.h"

namespace lumora {

class HeldStatusPanes final : public StatusPanes {
 public:
  static constexpr int kPanes = 4;

  explicit HeldStatusPanes(StatusPanes& shown) : shown_(shown) {}

  void SetStatusText(int pane, const std::string& text) override;
  // Never held: a pane with a tip is set by a user's command, not by a served signal.
  void SetStatusTextWithTip(int pane, const std::string& text, const std::string& tip) override;

  void set_holding(bool holding);
  bool has_held() const;
  // Sets each pane to the text kept for it. The window's thread.
  void Show();

 private:
  StatusPanes& shown_;
  mutable std::mutex mutex_;  // guards the two below
  bool holding_ = false;
  std::array<std::optional<std::string>, kPanes> held_;
};

class HeldSlider final : public SliderPort {
 public:
  explicit HeldSlider(SliderPort& shown) : shown_(shown) {}

  bool CreateForMovie(const VideoRect& rect, std::int64_t stop_position,
                      std::int32_t frames_per_step) override;
  bool CreateForList(const VideoRect& rect, std::int32_t highest_index) override;
  bool exists() const override { return shown_.exists(); }
  void Destroy() override;
  void Place(const VideoRect& rect) override { shown_.Place(rect); }
  // The kept position while one is kept: the logic reads back what it set.
  std::int32_t position() const override;
  void SetPosition(std::int32_t position) override;
  std::int32_t frames_per_step() const override { return shown_.frames_per_step(); }
  void SetDragging(bool dragging) override { shown_.SetDragging(dragging); }

  void set_holding(bool holding);
  bool has_held() const;
  // Moves the thumb to the position kept. The window's thread.
  void Show();
  // Drops the kept position: the user moved the thumb (where they put it is newer than any
  // position kept from a signal), or the slider is made or destroyed.
  void DropKept();

 private:
  SliderPort& shown_;
  mutable std::mutex mutex_;  // guards the two below
  bool holding_ = false;
  std::optional<std::int32_t> held_position_;
};

// A box opened while a signal is served shows what the signal changed behind it first.
class ShowHeldBeforeBoxes final : public MessagePort {
 public:
  ShowHeldBeforeBoxes(MessagePort& boxes, std::function<void()> show_held)
      : boxes_(boxes), show_held_(std::move(show_held)) {}
  MessageAnswer Show(const MessageBox& box) override {
    show_held_();
    return boxes_.Show(box);
  }

 private:
  MessagePort& boxes_;
  std::function<void()> show_held_;
};

}  // namespace lumora
