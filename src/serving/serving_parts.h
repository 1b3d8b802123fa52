#pragma once
// What the serving layer is built from: the run context, the served state, the capture
// settings, the movie and camera sources, its ports and the image list engine. All of it
// outlives everything built from it.

#include <cstdint>

#include "core/run_context.h"
#include "serving/media_sources.h"
#include "serving/served_state.h"
#include "serving/serving_ports.h"

namespace lumora {

// The image list engine as stand-by uses it: show picture `list_index`, decode one ahead.
class ListPictures {
 public:
  virtual ~ListPictures() = default;
  // 0 shown or nothing to show, -1 the picture could not be read (reported).
  virtual int ShowListFrame() = 0;
  // Picture `index` of the list will be shown next: it may be decoded ahead.
  virtual void PrepareListFrame(std::int32_t /*index*/) {}
};

struct ServingParts {
  RunContext& context;
  ServedState& state;
  CaptureSettings& capture;
  MediaSources sources;
  ServingPorts ports;
  ListPictures& list;
};

}  // namespace lumora
