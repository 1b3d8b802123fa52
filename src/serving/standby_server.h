#pragma once
// The stand-by service: StartStandby opens and shows the source the current record names, and
// ServeTaskSignal answers each task signal by writing the served source's current picture into
// the board image the task named, moving the source on as the capture settings say. What it
// does with a source goes through that kind's operation table (served_source.h).
//
// Threads: the thread that serves the board, the one that answers (the listener only wakes
// it). Each event carries its own copy of the record, so nothing here races with the listener's
// next wait.
// State: it writes the served state only in stand-by (the list, `list_index`, the shown flags)
// and the command states StartStandby sets; it keeps none of its own but the tally of answers.

#include <cstdint>

#include "serving/served_camera.h"
#include "serving/served_list.h"
#include "serving/served_log.h"
#include "serving/served_movie.h"
#include "serving/served_source.h"
#include "serving/serving_parts.h"
#include "serving/standby_service.h"
#include "sources/common/board_image_writer.h"

namespace lumora {

class StandbyServer final : public StandbyService {
 public:
  // `writer` takes the pictures of every source but the movie, which writes through its own
  // (null: those writes fail with -1). Both outlive this.
  StandbyServer(const ServingParts& parts, BoardImageWriter* writer)
      : parts_(parts),
        list_(parts, writer),
        movie_(parts),
        camera_(parts, writer),
        log_(MakeServedLog(parts)) {}

  int StartStandby() override;
  void ServeTaskSignal(const TaskSignalEvent& event) override;
  std::string DescribeServing() override;

 private:
  // The table of what is served: the record's kind in stand-by (nothing for a record that names
  // no source), else the stored source kind.
  ServedSource& Served();
  // Writes into the image and, for a list, its element images, moving on after each write.
  SignalAnswer ServeSource(std::int32_t image_id);

  // What each answer leaves behind (standby_journal.cpp): the pictures written, the answer.
  static ServedLog MakeServedLog(const ServingParts& parts);
  void NotePicture(std::int32_t image_id, std::int32_t result);
  void NoteAnswer(const SignalAnswer& answer);

  ServingParts parts_;
  ServedList list_;
  ServedMovie movie_;
  ServedCamera camera_;
  ServedNothing nothing_;
  ServedLog log_;
};

}  // namespace lumora
