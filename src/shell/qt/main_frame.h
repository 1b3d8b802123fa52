#pragma once
// CMainFrame: the tool's one top-level window. It holds menu 128, toolbar 128, the
// accelerators and the four-pane status bar, the view (which does all the work), places itself
// from and records its place into the settings, applies the command states to menu items and
// toolbar buttons, routes commands to the view first, hands the serving core to the view, and
// saves the settings when it is destroyed. Main thread only.
//
// Every command is a QAction whose data() and objectName are the command number; the panes'
// object names are their indices "0" to "3".

#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/message_port.h"
#include "core/run_context.h"
#include "resources/resource_module.h"
#include "shell/frame_rules.h"
#include "shell/main_thread_gate.h"
#include "view/qt/child_view.h"

class QMenu;
class QStyle;
class QToolBar;

namespace lumora {

class CMainFrame final : public QMainWindow, private StatusPanes, private CloseRequestPort {
 public:
  struct Services {
    MessagePort& messages;
    BoardLink& board;
    BoardImageWriter* board_writer = nullptr;
    FileDialogPort* files = nullptr;  // null: the toolkit's dialog
    CameraEnumerator cameras = ListSystemCameras;
    // Saves the settings; the run context's SaveSettings when empty.
    std::function<void()> save_settings{};
    // The view's seams: empty makers stand for the view's own (ChildViewEnvironment).
    ViewSeamMakers seams{};
    std::function<ViewDialogs(QWidget* owner)> dialogs{};
    // The English set's module file for "Lang" 1, searched as resource_module.h says.
    std::string english_module = kEnglishModuleFile;
    // Host records pass it and commands hold it.
    MainThreadGate* gate = nullptr;
    // Serves the board's task signals through the view; null: none are served.
    ServingCore* core = nullptr;
  };

  static constexpr int kIdleUpdateMs = 100;  // the platform's idle update of commands

  CMainFrame(RunContext& context, Services services);
  // Saves the settings (once), releases the English set, then the view and the rest go.
  ~CMainFrame() override;

  // Creation steps 1 to 6 after the window exists: the view, toolbar, status bar, the English
  // set for "Lang" 1, then StartView. False when a part cannot be created.
  bool Create();

  CChildView* view() const { return view_; }
  QAction* action(CommandId command) const;
  QToolBar* toolbar() const { return toolbar_; }
  QLabel* pane(int index) const { return panes_[static_cast<std::size_t>(index)]; }
  std::int32_t pane_width(int index) const { return pane_widths_.width(index); }

  // Rule 1 of command enabling, for every command (menus and toolbar share the actions).
  void ApplyCommandStates();
  // Runs `command` as the menu, the toolbar or a key would.
  void ExecuteCommand(CommandId command);

  // StatusPanes (the view's way to the panes).
  void SetStatusText(int pane, const std::string& text) override;
  void SetStatusTextWithTip(int pane, const std::string& text, const std::string& tip) override;
  // CloseRequestPort: closes the window later, on the event loop.
  void PostCloseRequest() override;

 protected:
  bool event(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void CreateActions();
  void BuildMenu();
  void ApplyResourceTexts();
  bool CreateToolbar();
  void CreateStatusBar();
  void LoadEnglishSet();
  void RecordPlacement();
  // Pane 0's message from the view, and what the line shows when no prompt is up.
  void KeepMessage(const QString& text);
  QString MessageLine() const;
  void OnMenuAboutToShow(QMenu* menu);
  bool FrameCommand(CommandId command);

  RunContext& context_;
  Services services_;
  std::unique_ptr<QStyle> menu_style_;  // the menus' style; the destructor deletes them first
  CChildView* view_ = nullptr;          // a child; deleted by the destructor in the view's order
  QToolBar* toolbar_ = nullptr;
  std::map<CommandId, QAction*> actions_;
  std::array<QLabel*, PaneWidths::kPanes> panes_{};
  // The view's last message in pane 0; a command's prompt gives way to it ("レディ" if empty).
  QString message_line_;
  PaneWidths pane_widths_;
  QTimer idle_update_;
  bool english_loaded_ = false;
  bool saved_ = false;
};

}  // namespace lumora
