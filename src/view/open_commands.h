#pragma once
// Commands 32784 "動画ファイルを開く" and 32806 "画像リストファイルを開く": choose the
// file in the open-file dialog; the file itself is read by Play.

#include "core/run_context.h"
#include "serving/served_state.h"
#include "view/view_ports.h"

namespace lumora {

class OpenCommands {
 public:
  OpenCommands(RunContext& context, ServedState& state, FileDialogPort& files, ViewSurface& surface)
      : context_(context), state_(state), files_(files), surface_(surface) {}

  // 32784; also the click on the hot strip.
  void OpenMovie();
  // 32806.
  void OpenList();

 private:
  // Runs the dialog and the steps both commands share; false when cancelled.
  bool Choose(DirectoryKind kind, std::uint32_t filter, std::uint32_t title);

  RunContext& context_;
  ServedState& state_;
  FileDialogPort& files_;
  ViewSurface& surface_;
};

}  // namespace lumora
