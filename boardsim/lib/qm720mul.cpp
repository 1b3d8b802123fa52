// libqm720mul.so: board access through kt410-boardd. Every call sets or keeps the calling
// thread's last error; a bad handle is refused with QM_ERR_INVALID_HANDLE.
#include "qm720mul.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <map>

#include "client.h"
#include "pixel_write.h"

namespace kt410sim::client {
namespace {

// Kept per thread, so one thread's failure never shows up in another. A successful call does not
// reset it: callers look at the return value first and read the code only after a failure, or call
// ClearIPError beforehand.
thread_local std::int32_t t_last_error = 0;

// Held only while the table is read or changed, not during a request, so a slow or blocked call on
// one handle does not hold up the others.
std::mutex g_table_mutex;
std::map<std::int32_t, std::shared_ptr<Connection>> g_table;  // guarded by g_table_mutex
std::int32_t g_next_handle = 0x1001;                          // guarded by g_table_mutex

constexpr float kBuiltInVersion = 16974848.0f;

}  // namespace

Connection::Connection(int socket, bool listener) : socket_(socket), listener_(listener) {}

// Runs when the last shared_ptr goes. A thread that is still writing through memory holds one, so
// the mapping outlives CloseIPDev for as long as it is needed.
Connection::~Connection() {
  if (memory != nullptr)
    munmap(memory, memory_size);
  close(socket_);
}

std::optional<Message> Connection::Call(const Header& request, const void* payload,
                                        std::size_t size) {
  std::lock_guard lock(call_mutex_);
  return kt410sim::Call(socket_, request, payload, size);
}

// Holds call_mutex_ for the whole wait, so other requests on the same listener queue behind it.
// wait_mutex_ is released before the blocking Receive; otherwise Cancel could not get in to end
// the wait.
bool Connection::Wait(std::int32_t words[6], std::int32_t* error_code) {
  std::lock_guard call(call_mutex_);
  {
    std::lock_guard lock(wait_mutex_);
    // A cancel that came before this wait is used up here without asking the service; words[1] is
    // what ReciveTaskSignal reports as cancelled.
    if (cancel_requested_) {
      cancel_requested_ = false;
      words[1] = 1;
      return true;
    }
    // Sent under wait_mutex_, so a concurrent Cancel's kCancel always follows this kWait.
    if (!Send(socket_, Request(Op::kWait)))
      return false;
    waiting_ = true;
  }
  std::optional<Message> reply = Receive(socket_);
  std::lock_guard lock(wait_mutex_);
  waiting_ = false;
  // Without a reply, or with one for another operation, replies can no longer be matched to
  // requests, so the wait ends as if the service had gone.
  if (!reply || reply->header.op != static_cast<std::uint32_t>(Op::kWait)) {
    if (reply && reply->fd >= 0)
      close(reply->fd);
    return false;
  }
  if (reply->fd >= 0)
    close(reply->fd);
  *error_code = reply->header.error;
  if (reply->header.status != 0)
    return false;
  for (int i = 0; i < 6; ++i)
    words[i] = reply->header.words[i];
  // A cancel that raced with a delivered signal stays pending for the next wait.
  if (words[1] != 0)
    cancel_requested_ = false;
  return true;
}

// Takes only wait_mutex_, since a blocked Wait owns call_mutex_. The flag is set in either case:
// with no wait in progress nothing is sent, and the next Wait finds the flag and returns at once.
void Connection::Cancel() {
  std::lock_guard lock(wait_mutex_);
  cancel_requested_ = true;
  if (waiting_)
    Send(socket_, Request(Op::kCancel));
}

bool Connection::Notify(const Header& note) {
  std::lock_guard lock(call_mutex_);
  return Send(socket_, note);
}

// Takes no lock, because the blocked call it has to wake holds call_mutex_. The descriptor itself
// is closed only in the destructor, so its number cannot be reused while another thread is still
// using it.
void Connection::Shutdown() {
  shutdown(socket_, SHUT_RDWR);
}

// Returns shared ownership rather than a plain pointer, so the connection stays valid for the
// caller even if another thread closes the handle meanwhile.
std::shared_ptr<Connection> Lookup(std::int32_t handle) {
  std::lock_guard lock(g_table_mutex);
  const auto found = g_table.find(handle);
  if (found == g_table.end()) {
    t_last_error = QM_ERR_INVALID_HANDLE;
    return nullptr;
  }
  return found->second;
}

void SetLastError(std::int32_t code) {
  t_last_error = code;
}

namespace {

// Comes last when opening: from here on other threads can find the connection, and its memory and
// images are read without a lock.
std::int32_t Publish(std::shared_ptr<Connection> connection) {
  std::lock_guard lock(g_table_mutex);
  const std::int32_t handle = g_next_handle++;
  if (g_next_handle <= 0)
    g_next_handle = 0x1001;
  g_table[handle] = std::move(connection);
  return handle;
}

// A short request on a connection of its own (enumeration, version).
std::optional<Message> Ask(Op op) {
  const int socket = Connect(SocketPath());
  if (socket < 0)
    return std::nullopt;
  auto reply = kt410sim::Call(socket, Request(op));
  close(socket);
  if (reply && reply->fd >= 0) {
    close(reply->fd);
    // Marks the descriptor as gone, so whoever receives the reply does not close it a second time.
    reply->fd = -1;
  }
  return reply;
}

// A simple call on a handle: sets the last error on failure, returns the reply on success.
std::optional<Message> Simple(QMHANDLE handle, const Header& request, bool need_device) {
  auto connection = Lookup(handle);
  if (connection == nullptr)
    return std::nullopt;
  // Equal values mean the wrong sort of handle: true and true is a listener where a device is
  // needed, false and false a device where a listener is needed.
  if (need_device == connection->listener()) {
    SetLastError(QM_ERR_INVALID_HANDLE);
    return std::nullopt;
  }
  auto reply = connection->Call(request);
  if (!reply) {
    SetLastError(QM_ERR_CONNECTION_LOST);
    return std::nullopt;
  }
  if (reply->fd >= 0) {
    close(reply->fd);
    reply->fd = -1;
  }
  if (reply->header.status != 0) {
    SetLastError(reply->header.error);
    return std::nullopt;
  }
  return reply;
}

}  // namespace
}  // namespace kt410sim::client

using namespace kt410sim;
using namespace kt410sim::client;

extern "C" {

void DisableIPErrorMessage(void) {}  // this library never shows boxes of its own
void DisableIPErrorSkip(void) {}

int32_t EnumAttachIPDev(int32_t* board_numbers) {
  if (board_numbers == nullptr) {
    SetLastError(QM_ERR_PARAMETER);
    return 0;
  }
  const auto reply = Ask(Op::kEnumerate);
  if (!reply) {
    SetLastError(QM_ERR_NOT_RUNNING);
    return 0;
  }
  // words[0] is the count and the board numbers follow from words[1]. A count outside 1 to 16
  // fails as a whole instead of being cut, since the caller's array has room for 16.
  const int32_t count = reply->header.words[0];
  if (reply->header.status != 0 || count <= 0 || count > 16) {
    SetLastError(reply->header.status != 0 ? reply->header.error : QM_ERR_NO_BOARD);
    return 0;
  }
  for (int32_t i = 0; i < count; ++i)
    board_numbers[i] = reply->header.words[1 + i];
  return count;
}

int32_t GetIPLastError(void) {
  return t_last_error;
}
void ClearIPError(void) {
  t_last_error = 0;
}

float IPLibVersion(QMHANDLE) {
  // Works before any handle is open: the version is the service's, else the library's own.
  const auto reply = Ask(Op::kVersion);
  if (!reply || reply->header.status != 0)
    return kBuiltInVersion;
  // The word carries the bits of a float, so they are copied; a plain conversion would turn the
  // bit pattern into a number.
  float version;
  std::memcpy(&version, &reply->header.words[0], sizeof(version));
  return version;
}

// Nothing is published until the reply, the mapping and the image table have been checked. Until
// then this function holds the only reference, so an early return closes the socket and unmaps the
// memory through the destructor.
QMHANDLE OpenIPDev(int32_t board, uint32_t flags) {
  const int socket = Connect(SocketPath());
  if (socket < 0) {
    SetLastError(QM_ERR_NOT_RUNNING);
    return 0;
  }
  // One bit decides: QM_OPEN_LISTENER (0x20000888) has it, QM_OPEN_DEVICE (0x100) does not.
  const bool listener = (flags & 0x20000000u) != 0;
  auto connection = std::make_shared<Connection>(socket, listener);
  Header request = Request(Op::kOpen);
  request.words[0] = board;
  request.words[1] = static_cast<int32_t>(flags);
  auto reply = connection->Call(request);
  if (!reply) {
    SetLastError(QM_ERR_CONNECTION_LOST);
    return 0;
  }
  if (reply->header.status != 0) {
    if (reply->fd >= 0)
      close(reply->fd);
    SetLastError(reply->header.error);
    return 0;
  }
  if (!listener) {
    const auto size = static_cast<std::size_t>(reply->header.words[0]);
    void* memory = reply->fd >= 0 && size > 0
                       ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, reply->fd, 0)
                       : MAP_FAILED;
    // A mapping stays valid after its descriptor is closed, so the descriptor can go whether or
    // not mmap succeeded.
    if (reply->fd >= 0)
      close(reply->fd);
    // WriteBMPImg reads the board's state from the status page without looking at the size, so a
    // smaller mapping is refused here.
    if (memory != MAP_FAILED && size < static_cast<std::size_t>(kStatusPageSize)) {
      munmap(memory, size);
      memory = MAP_FAILED;
    }
    if (memory == MAP_FAILED) {
      SetLastError(QM_ERR_LIBRARY);
      return 0;
    }
    connection->memory = static_cast<std::uint8_t*>(memory);
    connection->memory_size = size;
    connection->images = ImagesFromPayload(reply->payload);
    for (const ImageEntry& image : connection->images) {
      // WriteBMPImg turns offsets into pointers without a check of its own and relies on this one.
      // An image of 640 by 480 at offset 4096 ends at 4096 + 307200 = 311296, which size must
      // reach. The sum is done in 64 bits, as the product may not fit in 32.
      if (image.offset < 0 || image.width <= 0 || image.height <= 0 ||
          static_cast<std::uint64_t>(image.offset) + static_cast<std::uint64_t>(image.width) *
                                                         static_cast<std::uint64_t>(image.height) >
              size) {
        SetLastError(QM_ERR_LIBRARY);
        return 0;
      }
    }
  } else if (reply->fd >= 0) {
    close(reply->fd);
  }
  return Publish(std::move(connection));
}

// The entry is erased under the lock, so later lookups fail, while calls already under way keep
// their own reference. Shutdown follows once the lock is released.
void CloseIPDev(QMHANDLE handle) {
  std::shared_ptr<Connection> connection;
  {
    std::lock_guard lock(g_table_mutex);
    const auto found = g_table.find(handle);
    if (found == g_table.end()) {
      SetLastError(QM_ERR_INVALID_HANDLE);
      return;
    }
    connection = std::move(found->second);
    g_table.erase(found);
  }
  // A call still blocked on this handle in another thread returns as if the board went away;
  // the connection itself goes when its last user lets go.
  connection->Shutdown();
}

// Returns nothing, so a failure shows only in GetIPLastError.
void SetConfigType(QMHANDLE device, int32_t, int32_t source_type, int32_t, int32_t, int32_t*) {
  Header request = Request(Op::kSetConfigType);
  request.words[0] = source_type;
  Simple(device, request, true);
}

void ResetTaskSignal(QMHANDLE listener, int32_t signal_number, int32_t, int32_t*) {
  Header request = Request(Op::kResetSignal);
  request.words[0] = signal_number;
  Simple(listener, request, false);
}

// Returns -1 only for a null record or an unusable handle. A wait that fails still returns 0, with
// record->error set, so callers have to look at the record as well as the return value.
int32_t ReciveTaskSignal(QMHANDLE listener, const int32_t*, QMTaskSignalRecord* record) {
  if (record == nullptr) {
    SetLastError(QM_ERR_PARAMETER);
    return -1;
  }
  auto connection = Lookup(listener);
  if (connection == nullptr)
    return -1;
  if (!connection->listener()) {
    SetLastError(QM_ERR_INVALID_HANDLE);
    return -1;
  }
  std::memset(record, 0, sizeof(*record));
  // Must start at zero: when a cancel is already pending, Wait sets only words[1] and leaves the
  // rest as they are.
  int32_t words[6] = {};
  int32_t code = 0;
  if (!connection->Wait(words, &code)) {
    // The service went away (or refused the wait): to the caller the board is down.
    record->error = 1;
    // code is non-zero when the service refused the wait with a reason, and still 0 when the
    // stream simply ended.
    SetLastError(code != 0 ? code : QM_ERR_CONNECTION_LOST);
    return 0;
  }
  record->error = words[0];
  record->cancelled = words[1];
  record->signal_count = words[2];
  record->task_id = words[3];
  record->request = words[4];
  record->image_id = words[5];
  if (record->error != 0)
    SetLastError(code != 0 ? code : QM_ERR_BOARD_DOWN);
  return 0;
}

// The signal number plays no part: the cancel applies to the handle's current wait, or to its next
// one.
void CancelTaskSignal(QMHANDLE listener, int32_t, int32_t) {
  auto connection = Lookup(listener);
  if (connection == nullptr)
    return;
  connection->Cancel();
}

void SignalRespons(QMHANDLE device, int32_t task_id, int32_t status, const int32_t* error_words,
                   int32_t count) {
  Header request = Request(Op::kAnswer);
  request.words[0] = task_id;
  request.words[1] = status;
  // Only the first error word travels to the service; 0 stands for none.
  request.words[2] = error_words != nullptr && count > 0 ? error_words[0] : 0;
  Simple(device, request, true);
}

int32_t GetElementImgID(QMHANDLE device, int32_t image_id, int32_t element) {
  auto connection = Lookup(device);
  if (connection == nullptr)
    return 0;
  const ImageEntry* image = FindImage(connection->images, image_id);
  if (image == nullptr || element < 1 || element > 3) {
    SetLastError(image == nullptr ? QM_ERR_NO_IMAGE : QM_ERR_PARAMETER);
    return 0;
  }
  // Elements are numbered from 1 and the array from 0; the range test above keeps the index within
  // 0 to 2.
  return image->elements[element - 1];
}

int32_t WriteBMPImg(QMHANDLE device, int32_t image_id, const int32_t* rect, const void* bits,
                    const void* header, int32_t) {
  auto connection = Lookup(device);
  if (connection == nullptr)
    return -1;
  // A listener maps no board memory, so it is turned away here, before the status page is read.
  const ImageEntry* image =
      connection->listener() ? nullptr : FindImage(connection->images, image_id);
  if (image == nullptr) {
    SetLastError(connection->listener() ? QM_ERR_INVALID_HANDLE : QM_ERR_NO_IMAGE);
    return -1;
  }
  if (bits == nullptr || header == nullptr) {
    SetLastError(QM_ERR_PARAMETER);
    return -1;
  }
  // The service keeps the board's state in the status page of the shared memory.
  const auto* down_word = reinterpret_cast<const int32_t*>(connection->memory + kStatusDownOffset);
  // Another process changes this word, hence the atomic load. It is read once, before the write,
  // so a board taken down during the copy does not stop it.
  if (__atomic_load_n(down_word, __ATOMIC_ACQUIRE) != 0) {
    SetLastError(QM_ERR_BOARD_DOWN);
    return -1;
  }
  // An id that FindImage does not know yields a default Plane; that is how a missing companion
  // reaches WriteBitmap.
  auto plane = [&](std::int32_t id) {
    Plane p;
    if (const ImageEntry* e = FindImage(connection->images, id); e != nullptr) {
      p.pixels = connection->memory + e->offset;
      p.width = e->width;
      p.height = e->height;
    }
    return p;
  };
  WriteTarget target;
  target.kind = image->kind;
  target.image = plane(image->id);
  target.first = plane(image->first_plane);
  target.second = plane(image->second_plane);
  // The pixels go straight into the shared memory on the calling thread. A non-zero result is
  // itself the error code to leave behind.
  const int32_t result = WriteBitmap(target, rect, bits, header);
  if (result != 0) {
    SetLastError(result);
    return -1;
  }
  // The log notes the write; the note does not wait for the service.
  Header note = Request(Op::kWrite);
  // Width, height and bit count sit at offsets 4, 8 and 14 of the bitmap header; memcpy is used
  // because the caller's pointer need not be aligned. Without a rectangle the note gives the
  // origin and the picture's own size, and a negative height is passed on as it stands.
  int32_t picture_width = 0, picture_height = 0;
  uint16_t bit_count = 0;
  std::memcpy(&picture_width, static_cast<const uint8_t*>(header) + 4, 4);
  std::memcpy(&picture_height, static_cast<const uint8_t*>(header) + 8, 4);
  std::memcpy(&bit_count, static_cast<const uint8_t*>(header) + 14, 2);
  note.words[0] = image_id;
  note.words[1] = rect != nullptr ? rect[0] : 0;
  note.words[2] = rect != nullptr ? rect[1] : 0;
  note.words[3] = rect != nullptr ? rect[2] : picture_width;
  note.words[4] = rect != nullptr ? rect[3] : picture_height;
  note.words[5] = bit_count;
  // The picture is already in board memory at this point, so -1 here means that the note could not
  // be sent, not that nothing was written.
  if (!connection->Notify(note)) {
    SetLastError(QM_ERR_CONNECTION_LOST);
    return -1;
  }
  return 0;
}

}  // extern "C"
