#pragma once
// The stand-by service: StartStandby opens and shows the source the current record names, and
// ServeTaskSignal answers each task signal by writing the served source's current picture into
// the board image the task named, moving the source on as the capture settings say.
//
// Threads: main thread only (the listener posts; the view hands each event here). The event
// carries its own copy of the record, so nothing here races with the listener's next wait.
// State: it writes the view's shared state only in stand-by (the list, `list_index`, the shown
// flags) and the command states StartStandby sets; it keeps none of its own.

#include <cstdint>

#include "sources/common/board_image_writer.h"
#include "view/served_log.h"
#include "view/view_core.h"
#include "view/view_seams.h"

namespace lumora {

class StandbyServer final : public StandbyService {
 public:
  // `writer` takes the camera's frames (null: camera writes fail with -1). Both outlive this.
  StandbyServer(ViewParts parts, BoardImageWriter* writer)
      : parts_(parts), writer_(writer), log_(MakeServedLog(parts)) {}

  int StartStandby() override;
  void ServeTaskSignal(const TaskSignalEvent& event) override;
  std::string DescribeServing() override;

 private:
  struct Answer {
    std::int32_t status = 0;
    std::int32_t error = 0;
  };

  int StartCamera();
  int StartMovie();
  int MovieStartFailed();
  int StartPictures(SourceType type);

  // By `mode`; only once a stand-by source was started.
  Answer ServeSource(std::int32_t image_id);
  Answer ServeCamera(std::int32_t image_id);
  Answer ServeList(std::int32_t image_id);
  Answer ServeMovie(std::int32_t image_id);
  // One step further in the list after a write; false when the answer must go at once.
  bool AdvanceList(Answer& answer);
  // Whether a served signal moves the list on (not fixed, a capture mode that advances).
  bool ListAdvances() const;
  // Has what the next signal will be served decoded ahead, after an answer, while the board
  // works: the list's next picture or the movie's next frame.
  void PrepareNextSignal();
  void PrepareNextListFrame();
  void PrepareNextMovieFrame();
  bool InputFixed() const;
  void ShowCameraFailure();

  // What each answer leaves behind (standby_journal.cpp): the pictures written, the answer.
  static ServedLog MakeServedLog(ViewParts parts);
  void NoteListPicture(std::int32_t image_id, std::int32_t result);
  void NoteMoviePicture(std::int32_t image_id, std::int32_t result);
  void NoteCameraPicture(std::int32_t image_id, std::int32_t result);
  void NoteAnswer(const Answer& answer);

  ViewParts parts_;
  BoardImageWriter* writer_;
  ServedLog log_;
};

}  // namespace lumora
