// Any bytes as what a peer sent on the control socket: the request parser decides without
// reading past them, a complete copy-data request's payload lies inside them and within the
// limit, and feeding the same bytes one at a time gives the same decision.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/control_socket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using lumora::platform::ParseControlRequest;
  using State = lumora::platform::ParsedRequest::State;
  const std::span<const std::uint8_t> bytes(data, size);
  const lumora::platform::ParsedRequest parsed = ParseControlRequest(bytes);
  if (parsed.state == State::kComplete && !parsed.payload.empty()) {
    if (parsed.payload.data() < data ||
        parsed.payload.data() + parsed.payload.size() > data + size ||
        parsed.payload.size() > lumora::platform::kMaxCopyDataBytes)
      std::abort();
  }
  // Once decided, more bytes never change the decision.
  State first = State::kIncomplete;
  std::size_t decided_at = size + 1;
  for (std::size_t n = 0; n <= size; ++n) {
    const State state = ParseControlRequest(bytes.first(n)).state;
    if (state != State::kIncomplete) {
      first = state;
      decided_at = n;
      break;
    }
  }
  if (decided_at <= size && first != parsed.state)
    std::abort();
  return 0;
}
