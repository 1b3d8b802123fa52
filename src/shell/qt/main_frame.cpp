/*
 * Builds the window around one child view and one QAction per command, which the menus, the
 * toolbar and the keys share. Create() runs after the constructor and makes the actions before the
 * menu and toolbar, which look them up in actions_. A triggered action reaches ExecuteCommand,
 * which offers it to the view and then to FrameCommand. States flow back from the run context
 * through ApplyCommandStates: on a timer, after a command and when a menu opens. The window's
 * place goes into the settings as it changes, and the destructor saves them.
 */
#include "shell/qt/main_frame.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenuBar>
#include <QProxyStyle>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyleOptionMenuItem>
#include <QToolBar>

#include "resources/menu_resources.h"
#include "resources/resource_module.h"
#include "resources/string_table.h"
#include "shell/qt/about_dlg.h"
#include "shell/qt/toolbar_icons.h"

namespace lumora {
namespace {

constexpr int kPaneMargin = 3;  // left and right, inside each pane

// The text before and after the '\n' of a command's prompt string.
std::pair<QString, QString> PromptAndTooltip(CommandId command) {
  const QString text = QString::fromStdString(LoadString(static_cast<std::uint32_t>(command)));
  const qsizetype newline = text.indexOf(QLatin1Char('\n'));
  // A string without a newline serves as both prompt and tooltip. With one, "Save the
  // picture\nSave" gives the prompt "Save the picture" and the tooltip "Save".
  if (newline < 0)
    return {text, text};
  return {text.left(newline), text.mid(newline + 1)};
}

// Lists the exceptions only: a command added to the menu, toolbar or accelerator table can carry a
// check mark unless it is entered here.
bool Checkable(CommandId command) {
  switch (command) {
    case CommandId::kExit:
    case CommandId::kAbout:
    case CommandId::kCaptureModeSettings:  // never checked
    case CommandId::kEditCopy:
    case CommandId::kEditCut:
    case CommandId::kEditPaste:
    case CommandId::kEditUndo:
    case CommandId::kNextPane:
    case CommandId::kPreviousPane:
      return false;
    default:
      return true;
  }
}

WindowPlace ToPlace(const QRect& r) {
  return {r.x(), r.y(), r.width(), r.height()};
}

// A status pane: as wide as its recorded width while the bar has room; clipped, like the
// platform's panes, when the window is narrower than the panes together.
class StatusPane final : public QLabel {
 public:
  StatusPane(QWidget* parent, int index) : QLabel(parent) {
    setObjectName(QString::number(index));
    setContentsMargins(kPaneMargin, 0, kPaneMargin, 0);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  }
  void SetPaneWidth(int width) {
    // The recorded width covers the text alone. A width of 100 gives a pane of 106 with both
    // margins, and updateGeometry() makes the bar's layout ask for the new hint.
    pane_width_ = width + 2 * kPaneMargin;
    updateGeometry();
  }
  QSize sizeHint() const override { return {pane_width_, QLabel::sizeHint().height()}; }
  // A minimum width of 0 lets the bar squeeze the panes; otherwise their texts would limit how
  // narrow the window can get.
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

 private:
  int pane_width_ = 0;
};

// Menu items show a check mark only while checked, as the platform's menus do (a checkable
// item that is not checked looks like any other).
class MenuCheckStyle final : public QProxyStyle {
 public:
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    if (element == CE_MenuItem) {
      if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
          item != nullptr && item->checkType != QStyleOptionMenuItem::NotCheckable &&
          !item->checked) {
        // The option is const and belongs to the caller, so the check type is changed in a copy
        // that lives just for this call.
        QStyleOptionMenuItem plain(*item);
        plain.checkType = QStyleOptionMenuItem::NotCheckable;
        QProxyStyle::drawControl(element, &plain, painter, widget);
        return;
      }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

}  // namespace

CMainFrame::CMainFrame(RunContext& context, Services services)
    : context_(context), services_(std::move(services)), menu_style_(new MenuCheckStyle) {
  setObjectName(QStringLiteral("128"));
  setMinimumSize(frame_size::kMinimum, frame_size::kMinimum);
  // The primary screen goes first in the list given to InitialPlace, and the loop then skips it so
  // that it is not listed twice. With no screen at all the list is empty.
  std::vector<WindowPlace> screens;
  if (QScreen* primary = QGuiApplication::primaryScreen())
    screens.push_back(ToPlace(primary->availableGeometry()));
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen != QGuiApplication::primaryScreen())
      screens.push_back(ToPlace(screen->availableGeometry()));
  }
  const WindowPlace place = InitialPlace(context_.settings(), screens);
  move(place.x, place.y);
  resize(place.width, place.height);
  idle_update_.setInterval(kIdleUpdateMs);
  connect(&idle_update_, &QTimer::timeout, this, &CMainFrame::ApplyCommandStates);
}

CMainFrame::~CMainFrame() {
  // No idle update may run while the view and the actions are being taken down.
  idle_update_.stop();
  if (!saved_) {
    saved_ = true;
    // A save function given in the services replaces the run context's own saving; the two are not
    // both called.
    if (services_.save_settings)
      services_.save_settings();
    else
      context_.SaveSettings();
  }
  if (english_loaded_)
    UnloadEnglishResourceModule();
  // Left to the QWidget destructor, the view would be deleted after services_, panes_ and the
  // other members had gone.
  delete view_;  // the destruction, while the frame's ports still exist
  view_ = nullptr;
  delete menuWidget();  // the menus go before their style
}

bool CMainFrame::Create() {
  // The frame passes itself twice, once for each of the two interfaces it implements privately.
  // The view's calls can arrive before the panes exist, and SetStatusText allows for that.
  view_ = new CChildView(
      context_,
      ChildViewEnvironment{*this, *this, services_.messages, services_.board,
                           services_.board_writer, services_.files, services_.cameras,
                           services_.core, services_.seams, services_.dialogs},
      this);
  setCentralWidget(view_);
  setFocusProxy(view_);  // the keyboard focus goes on to the view
  CreateActions();
  BuildMenu();
  if (!CreateToolbar())
    return false;
  CreateStatusBar();
  ApplyResourceTexts();
  // The menu and texts are already in place from the set loaded so far, so they remain usable if
  // the English set fails to load.
  if (context_.identity().lang == 1)
    LoadEnglishSet();
  // Started only now, so that messages the view sends while starting find their panes.
  view_->StartView();
  // Written to the label directly and not through SetStatusText, so message_line_ keeps whatever
  // the view has set, or stays empty to mean idle.
  panes_[0]->setText(QString::fromStdString(LoadString(string_id::kIdleMessage)));
  ApplyCommandStates();
  idle_update_.start();
  return true;
}

void CMainFrame::CreateActions() {
  // The three tables may name the same command, so this list can hold duplicates; the loop below
  // makes one action for each distinct command.
  std::vector<CommandId> commands;
  for (const MenuResource& menu : Menu128()) {
    for (const MenuItemResource& item : menu.items) {
      if (!item.separator)
        commands.push_back(item.command);
    }
  }
  for (const ToolbarButtonResource& button : Toolbar128()) {
    if (!button.separator)
      commands.push_back(button.command);
  }
  for (const AcceleratorResource& accelerator : Accelerators128())
    commands.push_back(accelerator.command);

  for (CommandId command : commands) {
    // operator[] inserts a null pointer for a command seen for the first time, and the reference
    // lets the new action be stored straight into the map.
    QAction*& action = actions_[command];
    if (action == nullptr) {
      action = new QAction(this);
      const int number = static_cast<int>(command);
      action->setData(number);
      action->setObjectName(QString::number(number));
      action->setCheckable(Checkable(command));
      action->setIconVisibleInMenu(false);  // the menus show texts only, the toolbar pictures
      connect(action, &QAction::triggered, this, [this, command] { ExecuteCommand(command); });
      addAction(action);  // its keys work wherever the focus is in the window
    }
  }
  // setShortcuts() replaces an action's whole list, so the keys are first gathered by command. Set
  // one at a time, the second key of a command would remove the first.
  std::map<CommandId, QList<QKeySequence>> keys;
  for (const AcceleratorResource& accelerator : Accelerators128())
    keys[accelerator.command].append(QKeySequence(accelerator.key));
  for (const auto& [command, sequences] : keys)
    actions_[command]->setShortcuts(sequences);
}

void CMainFrame::BuildMenu() {
  // LoadEnglishSet calls this a second time. The actions belong to the frame and not to the menus,
  // so they keep their keys and states through the rebuild.
  menuBar()->clear();
  for (const MenuResource& resource : Menu128()) {
    QMenu* menu = menuBar()->addMenu(QString::fromStdString(resource.title));
    // setStyle() does not take ownership: menu_style_ must outlive every menu that uses it.
    menu->setStyle(menu_style_.get());
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { OnMenuAboutToShow(menu); });
    for (const MenuItemResource& item : resource.items) {
      if (item.separator) {
        menu->addSeparator();
        continue;
      }
      // at() throws for an unknown command, so CreateActions must have run first. It reads the
      // same menu and toolbar tables, which is why the lookup succeeds here and in CreateToolbar.
      QAction* action = actions_.at(item.command);
      action->setText(QString::fromStdString(item.text));
      menu->addAction(action);
    }
  }
}

void CMainFrame::ApplyResourceTexts() {
  for (const auto& [command, action] : actions_) {
    const auto [prompt, tooltip] = PromptAndTooltip(command);
    action->setStatusTip(prompt);
    action->setToolTip(tooltip);
  }
}

bool CMainFrame::CreateToolbar() {
  toolbar_ = new QToolBar(this);
  toolbar_->setObjectName(QStringLiteral("toolbar128"));
  toolbar_->setIconSize(QSize(kToolbarIconSize, kToolbarIconSize));
  toolbar_->setMovable(true);  // with its gripper
  toolbar_->setFloatable(true);
  toolbar_->setAllowedAreas(Qt::AllToolBarAreas);
  for (const ToolbarButtonResource& button : Toolbar128()) {
    if (button.separator) {
      toolbar_->addSeparator();
      continue;
    }
    QAction* action = actions_.at(button.command);
    action->setIcon(ToolbarIcon(button.command));
    toolbar_->addAction(action);
  }
  addToolBar(Qt::TopToolBarArea, toolbar_);
  return true;
}

void CMainFrame::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setSizeGripEnabled(true);
  for (int index = 0; index < PaneWidths::kPanes; ++index) {
    auto* label = new StatusPane(bar, index);
    label->SetPaneWidth(pane_widths_.width(index));
    bar->addWidget(label);
    // The status bar owns the label and panes_ only points to it. Every pointer stored here is a
    // StatusPane, which the cast in SetStatusText relies on.
    panes_[static_cast<std::size_t>(index)] = label;
  }
}

void CMainFrame::LoadEnglishSet() {
  const int error = LoadResourceModule(services_.english_module);
  // On failure the user is told and the window goes on with the texts it has. english_loaded_
  // stays false, so the destructor does not unload a module that was never loaded.
  if (error != 0) {
    services_.messages.Show(MessageBox{LoadString(string_id::kAppTitle),
                                       FormatText(kModuleMissingFormat, error), MessageIcon::kNone,
                                       MessageButtons::kOk});
    return;
  }
  english_loaded_ = true;
  BuildMenu();  // menu 128 of the English set
  ApplyResourceTexts();
}

QAction* CMainFrame::action(CommandId command) const {
  const auto found = actions_.find(command);
  return found == actions_.end() ? nullptr : found->second;
}

void CMainFrame::ApplyCommandStates() {
  const CommandStates& states = context_.command_states();
  for (const auto& [command, action] : actions_) {
    // The check marks of the two bars follow the bars themselves and not the command states.
    // isHidden() reports the bar's own setting, while isVisible() would also be false whenever the
    // frame is not shown.
    if (command == CommandId::kToolBar) {
      action->setChecked(toolbar_ != nullptr && !toolbar_->isHidden());
      continue;
    }
    if (command == CommandId::kStatusBar) {
      action->setChecked(!statusBar()->isHidden());
      continue;
    }
    // The action's present look goes in as the starting point, and the result is written back to
    // the same action.
    const CommandLook look =
        LookFor(states, command, CommandLook{action->isEnabled(), action->isChecked()});
    action->setEnabled(look.enabled);
    // setChecked() emits toggled but not triggered, so refreshing a mark from the timer does not
    // run the command.
    if (action->isCheckable())
      action->setChecked(look.checked);
  }
}

void CMainFrame::OnMenuAboutToShow(QMenu* /*menu*/) {
  ApplyCommandStates();
  // Rule 2: once more, directly, for the listed commands whose state is 0 to 3.
  const CommandStates& states = context_.command_states();
  for (CommandId command : CommandsReappliedOnMenuOpen()) {
    // A listed command that appears in none of the three tables has no action and is passed over.
    QAction* item = action(command);
    if (item == nullptr)
      continue;
    const CommandLook look = LookFor(states, command, {item->isEnabled(), item->isChecked()});
    item->setEnabled(look.enabled);
    item->setChecked(look.checked);
  }
}

void CMainFrame::ExecuteCommand(CommandId command) {
  // A record or signal arriving while a command's dialog is open waits for the command to end.
  const MainThreadGate::Hold hold(services_.gate);
  if (view_ == nullptr || !view_->OnCommand(command))
    FrameCommand(command);
  // Qt flips a checkable action before it emits triggered. This puts the mark back to the real
  // state at once, without waiting for the next idle update.
  ApplyCommandStates();
}

bool CMainFrame::FrameCommand(CommandId command) {
  switch (command) {
    case CommandId::kExit:
      close();
      return true;
    case CommandId::kToolBar:
      // Hidden becomes shown and the reverse. ApplyCommandStates uses the same test, so the check
      // mark agrees as soon as the command ends.
      toolbar_->setVisible(toolbar_->isHidden());
      return true;
    case CommandId::kStatusBar:
      statusBar()->setVisible(statusBar()->isHidden());
      return true;
    case CommandId::kAbout:
      OnAppAbout(this);
      return true;
    default:
      return false;  // the standard editing and pane keys: nothing handles them
  }
}

void CMainFrame::SetStatusTextWithTip(int pane, const std::string& text, const std::string& tip) {
  // The text must come before the tip: for pane 0, SetStatusText calls KeepMessage, which clears
  // the tooltip and would wipe a tip set earlier.
  SetStatusText(pane, text);
  if (pane >= 0 && pane < PaneWidths::kPanes && panes_[static_cast<std::size_t>(pane)] != nullptr)
    panes_[static_cast<std::size_t>(pane)]->setToolTip(QString::fromStdString(tip));
}

void CMainFrame::SetStatusText(int pane, const std::string& text) {
  if (pane < 0 || pane >= PaneWidths::kPanes)
    return;
  // Kept before the label is checked, so a message sent while the status bar does not exist yet is
  // still remembered for MessageLine().
  if (pane == 0)
    KeepMessage(QString::fromStdString(text));
  QLabel* label = panes_[static_cast<std::size_t>(pane)];
  if (label == nullptr)
    return;
  const QString shown = QString::fromStdString(text);
  label->setText(shown);
  const int text_width = QFontMetrics(statusBar()->font()).horizontalAdvance(shown);
  // Measured in the bar's font and without margins, as SetPaneWidth adds those. The pane is given
  // a new width only when Fit returns true.
  if (pane_widths_.Fit(pane, text_width))
    static_cast<StatusPane*>(label)->SetPaneWidth(pane_widths_.width(pane));
  // setText has marked the pane; it is painted with the window's next paint. A repaint here
  // would paint the whole window, the picture's scaling included, inside the command's turn.
}

void CMainFrame::KeepMessage(const QString& text) {
  message_line_ = text;
  if (panes_[0] != nullptr)
    panes_[0]->setToolTip({});  // a tip belongs to the message it came with
}

QString CMainFrame::MessageLine() const {
  // The idle text is loaded at each call, so it comes from the string set in use at that moment.
  return message_line_.isEmpty() ? QString::fromStdString(LoadString(string_id::kIdleMessage))
                                 : message_line_;
}

void CMainFrame::PostCloseRequest() {
  // The queued call returns at once and close() runs later from the event loop, so the view can
  // ask for it in the middle of its own work. Qt drops the call if the frame is destroyed first.
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

bool CMainFrame::event(QEvent* event) {
  if (event->type() == QEvent::StatusTip) {
    // Pane 0 is the message line: the command's prompt while the pointer is on a command,
    // then again the view's last message (a capture's file name), or "レディ" when idle.
    const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
    if (QLabel* line = panes_[0]; line != nullptr)
      line->setText(tip.isEmpty() ? MessageLine() : tip);
    // Handled here and not passed on: QMainWindow would show the tip as a temporary status bar
    // message, which hides the panes added with addWidget().
    return true;
  }
  return QMainWindow::event(event);
}

void CMainFrame::RecordPlacement() {
  // The constructor's move and resize, made before the window is shown, are not recorded as a
  // place of the user's choosing.
  if (!isVisible())
    return;
  WindowShow show = WindowShow::kNormal;
  // Tested first because a minimized window can carry the maximized state as well. Full screen is
  // recorded as maximized.
  if (isMinimized())
    show = WindowShow::kMinimized;
  else if (isMaximized() || isFullScreen())
    show = WindowShow::kMaximized;
  // x() and y() count the window's border while width() and height() do not. move() and resize()
  // in the constructor take the same measures, so a restored window does not drift.
  RecordPlace(show, {x(), y(), width(), height()}, context_.settings());
}

void CMainFrame::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  RecordPlacement();
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  RecordPlacement();
}

// Showing the window changes its position too (the platform reports it then).
void CMainFrame::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  RecordPlacement();
}

void CMainFrame::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Minimizing or restoring need not bring a move or resize event, so the state change is recorded
  // on its own.
  if (event->type() == QEvent::WindowStateChange)
    RecordPlacement();
}

}  // namespace lumora
