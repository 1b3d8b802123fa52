/*
 * Forwards the start-up board calls to the board libraries' global functions, keeping no state of
 * its own.
 */
#include "shell/qm_startup_board.h"

#include "kt410drv.h"
#include "protocol.h"
#include "qm720mul.h"

namespace lumora {
namespace {

class QmStartupBoard final : public StartupBoard {
 public:
  // The leading :: reaches the library's function; without it the method would call itself without
  // end.
  void DisableIPErrorMessage() override { ::DisableIPErrorMessage(); }
  void DisableIPErrorSkip() override { ::DisableIPErrorSkip(); }
  std::int32_t EnumAttachIPDev(BoardList& boards) override {
    return ::EnumAttachIPDev(boards.data());
  }
  std::int32_t GetIPLastError() override { return ::GetIPLastError(); }
  float IPLibVersion(std::int32_t device) override { return ::IPLibVersion(device); }
  std::optional<std::string> DriverProductVersion() override {
    const char* version = ::remcmd_ProductVersion();
    // Building a std::string from a null pointer is undefined, so null becomes an empty optional.
    if (version == nullptr)
      return std::nullopt;
    return std::string(version);
  }
  void CloseIPDev(std::int32_t device) override { ::CloseIPDev(device); }
  std::string ServicePlace() override { return kt410sim::SocketPath(); }
};

}  // namespace

std::unique_ptr<StartupBoard> MakeStartupBoard() {
  return std::make_unique<QmStartupBoard>();
}

}  // namespace lumora
