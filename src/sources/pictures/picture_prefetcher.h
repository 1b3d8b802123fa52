#pragma once
// The picture a list or folder will show next, decoded ahead on a worker thread while the
// board or the timer waits, so that the advance only swaps it in.
//
// One picture is prepared at a time, named by its place in the list and its path, and taken only
// while the file on disk is still the one decoded (same file, size and change time): a picture
// replaced or deleted after it was prepared is decoded, or fails, where the advance reaches it.
// Asking for
// another one, or dropping, discards it (a decode in progress finishes and is thrown away: a
// decoder cannot be stopped halfway). A picture that could not be decoded ahead is not
// reported here: Take answers nothing and the caller decodes in place, so that a failure is met,
// and reported, by the advance that needs the picture.
//
// Threads: the prefetcher owns its worker thread, started when it is made and joined when it is
// destroyed (after at most the decode in progress). Every member function is called in a serving
// turn (the window's thread or the serving core's, one at a time). The job and its result are
// shared with the worker under `mutex_`; the worker decodes outside the lock into a frame no one
// else holds.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "sources/common/frame_bitmap.h"
#include "sources/common/frame_recycler.h"
#include "sources/common/regular_file.h"

namespace lumora {

class PicturePrefetcher {
 public:
  // Decodes into memory taken from `frames`, which outlives this.
  explicit PicturePrefetcher(FrameRecycler& frames);
  ~PicturePrefetcher();
  PicturePrefetcher(const PicturePrefetcher&) = delete;
  PicturePrefetcher& operator=(const PicturePrefetcher&) = delete;

  // Starts decoding picture `index` at `path`; whatever was prepared before is dropped.
  void Prepare(std::int32_t index, std::filesystem::path path);
  // The picture prepared for `index` at `path`, waited for while it is still being decoded;
  // nullopt when another one (or none) was prepared, or it could not be decoded. Nothing is
  // prepared afterwards.
  std::optional<FrameBitmap> Take(std::int32_t index, const std::filesystem::path& path);
  // Discards what was prepared (a new source, a jump, leaving stand-by).
  void Drop();
  // Decodes the worker has finished, whether taken, dropped or failed: what a caller that must
  // know the worker is idle waits on.
  std::uint64_t decodes_finished();

 private:
  enum class Stage { kNone, kQueued, kDecoding, kDone };

  void DropLocked();
  void Work(std::stop_token stop);

  FrameRecycler& frames_;
  std::mutex mutex_;
  std::condition_variable_any job_queued_;  // the worker waits here for a job
  std::condition_variable job_done_;        // Take waits here for the wanted picture
  // --- Under `mutex_`.
  Stage stage_ = Stage::kNone;
  std::int32_t index_ = -1;
  std::filesystem::path path_;
  std::uint64_t job_ = 0;  // counts the jobs: a decode finished for an older one is dropped
  std::optional<FrameBitmap> result_;         // kDone: the picture, or nothing when it failed
  std::optional<FileIdentity> decoded_file_;  // kDone: the file as it was while decoded
  std::uint64_t decodes_finished_ = 0;
  // --- Last, so that it starts after and stops before everything it uses.
  std::jthread worker_;
};

}  // namespace lumora
