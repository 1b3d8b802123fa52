#pragma once
// The start-up port on the board libraries QM720MUL and KT410DRV, and the stand-in used when
// the tool is built without them (every enumeration then fails as "no unit recognised").

#include <memory>

#include "shell/startup_ports.h"

namespace lumora {

std::unique_ptr<StartupBoard> MakeStartupBoard();

}  // namespace lumora
