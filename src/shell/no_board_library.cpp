#include "shell/qm_startup_board.h"

namespace lumora {
namespace {

// "The unit could not be recognised": the code the board library gives when no board answers.
constexpr std::int32_t kNoUnit = 131330;

class NoBoardLibrary final : public StartupBoard {
 public:
  void DisableIPErrorMessage() override {}
  void DisableIPErrorSkip() override {}
  std::int32_t EnumAttachIPDev(BoardList& boards) override {
    boards.fill(0);
    return 0;
  }
  std::int32_t GetIPLastError() override { return kNoUnit; }
  float IPLibVersion(std::int32_t) override { return 0.0f; }
  std::optional<std::string> DriverProductVersion() override { return std::nullopt; }
  void CloseIPDev(std::int32_t) override {}
};

}  // namespace

std::unique_ptr<StartupBoard> MakeStartupBoard() {
  return std::make_unique<NoBoardLibrary>();
}

}  // namespace lumora
