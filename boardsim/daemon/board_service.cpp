/*
 * Serves emulated boards to local processes over a Unix sequenced-packet socket, with one poll
 * loop and no locks. Listen must succeed before Run, which reads one message per ready client and
 * passes it to Handle. A signal request queues a task on its board, Dispatch and Deliver move it
 * to a waiting listener, and Answer matches the device's result to it and replies to the
 * requester. The code that handles messages marks a failed client as closing; the sweep at the end
 * of each Run round closes and erases it, so references to clients stay valid while messages are
 * handled.
 */
#include "board_service.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "qm720mul.h"

namespace kt410sim {
namespace {

// Steady clock, so that setting the wall clock cannot stretch or cut short the accept pause.
std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace
namespace {

// Bit in the second word of an open request. When set, the connection becomes a listener, which
// waits for task signals; when clear, it becomes a device, which gets the board memory and answers
// tasks.
constexpr std::int32_t kListenerFlag = 0x20000000;

// The longest result, "0xFFFFFFFF" with its terminator, takes 11 of the 16 bytes.
std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%X", value);
  return text;
}

// Creates the socket's directory with mode 0700, or checks that an existing one is ours and
// private.
bool PrepareDirectory(const std::string& socket_path) {
  // For "/tmp/x/a.sock" the directory is "/tmp/x". A bare file name or one directly under the root
  // leaves no directory of ours to prepare, so it is accepted as it is.
  const auto slash = socket_path.rfind('/');
  if (slash == std::string::npos || slash == 0)
    return true;
  const std::string directory = socket_path.substr(0, slash);
  // Makes one level only, so the parent must exist. EEXIST is no failure here, because the checks
  // below decide whether the existing entry will do.
  if (mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "kt410-boardd: cannot create %s: %s\n", directory.c_str(),
                 std::strerror(errno));
    return false;
  }
  struct stat info {};
  // The owner of the directory can replace the files in it, so one that belongs to another user is
  // refused.
  if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) {
    std::fprintf(stderr, "kt410-boardd: %s is not a directory of this user\n", directory.c_str());
    return false;
  }
  // 077 selects the group and other bits: 0755 leaves 055 and is tightened to 0700, while 0700
  // leaves 0 and needs no change.
  if ((info.st_mode & 077) != 0 && chmod(directory.c_str(), 0700) != 0) {
    std::fprintf(stderr, "kt410-boardd: cannot make %s private\n", directory.c_str());
    return false;
  }
  return true;
}

}  // namespace

// Gives each configured board its own anonymous memory and maps its status page. A constructor has
// no result to return, so a failure is left behind as memory_fd -1 or a null status, which Listen
// checks before it serves anything.
BoardService::BoardService(ServiceConfig config) : config_(std::move(config)) {
  for (std::int32_t number : config_.boards) {
    Board board;
    board.number = number;
    const std::string name = "kt410-board-" + std::to_string(number);
    board.memory_fd = memfd_create(name.c_str(), MFD_CLOEXEC);
    // A new memfd has length 0, and touching a mapped page beyond the end of the file raises
    // SIGBUS, so the size is set before the mapping.
    if (board.memory_fd >= 0 && ftruncate(board.memory_fd, config_.memory_size) != 0) {
      close(board.memory_fd);
      board.memory_fd = -1;
    }
    if (board.memory_fd >= 0) {
      // MAP_SHARED makes a store to the status page visible to the processes that map the same
      // descriptor; a private mapping would keep it in this process.
      void* page =
          mmap(nullptr, kStatusPageSize, PROT_READ | PROT_WRITE, MAP_SHARED, board.memory_fd, 0);
      if (page != MAP_FAILED)
        board.status = static_cast<std::int32_t*>(page);
    }
    // Board has no destructor of its own, so copying it duplicates the plain descriptor and
    // pointer without closing them. The service's destructor releases them once, from this vector.
    boards_.push_back(board);
  }
}

// Releases what the constructor and Listen acquired. When Listen gives up because another service
// answered, listen_fd_ is still -1, so that service's socket file is not removed.
BoardService::~BoardService() {
  for (auto& client : clients_)
    close(client->fd);
  for (Board& board : boards_) {
    if (board.status != nullptr)
      munmap(board.status, kStatusPageSize);
    if (board.memory_fd >= 0)
      close(board.memory_fd);
  }
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    unlink(config_.socket_path.c_str());
  }
}

// The order matters: the directory is prepared first, then the path is probed for a running
// service, and only then is the old file removed and the new socket bound.
bool BoardService::Listen() {
  for (const Board& board : boards_) {
    if (board.memory_fd < 0 || board.status == nullptr) {
      std::fprintf(stderr, "kt410-boardd: cannot create the board memory\n");
      return false;
    }
  }
  if (!PrepareDirectory(config_.socket_path))
    return false;
  sockaddr_un address{};
  // The comparison is >= because the terminating zero must fit too: with the 108 bytes of sun_path
  // on Linux, the longest path has 107 characters.
  if (config_.socket_path.size() >= sizeof(address.sun_path)) {
    std::fprintf(stderr, "kt410-boardd: socket path too long\n");
    return false;
  }
  // A socket file that nobody answers on is left over from a service that died.
  if (const int probe = Connect(config_.socket_path); probe >= 0) {
    close(probe);
    std::fprintf(stderr, "kt410-boardd: already running on %s\n", config_.socket_path.c_str());
    return false;
  }
  // bind fails with EADDRINUSE while a file of this name exists. Removing it before the probe
  // would cut new clients off from a running service.
  unlink(config_.socket_path.c_str());
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, config_.socket_path.c_str(), config_.socket_path.size() + 1);
  // Sequenced packets keep message boundaries, so one receive matches one send. The non-blocking
  // mode lets Accept empty the queue and stop at EAGAIN instead of hanging.
  listen_fd_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  // bind creates the socket file under the current umask, so 077 keeps group and others out from
  // the first moment. The mask applies to the whole process and is put back right after.
  const mode_t old_mask = umask(077);
  const bool bound =
      listen_fd_ >= 0 &&
      bind(listen_fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  umask(old_mask);
  if (!bound || listen(listen_fd_, 64) != 0) {
    std::fprintf(stderr, "kt410-boardd: cannot listen on %s: %s\n", config_.socket_path.c_str(),
                 std::strerror(errno));
    return false;
  }
  std::string boards;
  for (const Board& board : boards_)
    boards += (boards.empty() ? "" : ",") + std::to_string(board.number);
  Log("start boards=" + boards);
  return true;
}

// Each round rebuilds the poll set, serves the clients that are ready, accepts new ones and then
// sweeps the closing ones. Entry 0 of the set is the listener and entry i + 1 is clients_[i].
void BoardService::Run(const volatile int& stop) {
  std::vector<pollfd> fds;
  while (stop == 0) {
    fds.clear();
    // While accepting rests, the listener is not watched (its queue would wake the loop at once).
    const std::int64_t rest = accept_paused_until_ms_ - NowMs();
    // With no pause set the difference is negative as well, so this covers both an expired pause
    // and none at all.
    if (rest <= 0)
      accept_paused_until_ms_ = 0;
    // poll skips a negative descriptor and reports no events for it, so the entry keeps its place
    // and the client indexes do not shift.
    fds.push_back({accept_paused_until_ms_ == 0 ? listen_fd_ : -1, POLLIN, 0});
    for (const auto& client : clients_)
      fds.push_back({client->fd, POLLIN, 0});
    // Without a pause the loop sleeps until something happens. During one it sleeps for the
    // remainder: 60 ms into a pause of 100 ms the timeout is 40.
    const int ready =
        poll(fds.data(), fds.size(), accept_paused_until_ms_ == 0 ? -1 : static_cast<int>(rest));
    // A stop signal interrupts poll with EINTR, and going round again tests `stop`.
    if (ready < 0) {
      if (errno == EINTR)
        continue;
      std::perror("kt410-boardd: poll");
      return;
    }
    // Clients first (their indexes match `fds` only until Accept adds one).
    const std::size_t known = clients_.size();
    for (std::size_t i = 0; i < known; ++i) {
      Client& client = *clients_[i];
      // A client handled earlier in this round may have caused a failed send to this one; its
      // pending message is then left unread.
      const short events = fds[i + 1].revents;
      if (events == 0 || client.closing)
        continue;
      // POLLIN is tested before hang-up, since both can be set at once and messages sent before
      // the client closed still count. One message is read per round; poll reports the rest again.
      if ((events & POLLIN) != 0) {
        auto message = Receive(client.fd);
        if (!message) {
          client.closing = true;
          continue;
        }
        if (message->fd >= 0)
          close(message->fd);  // clients never hand us descriptors
        Handle(client, *message);
      } else {
        client.closing = true;  // hang-up or error
      }
    }
    if ((fds[0].revents & POLLIN) != 0 && !Accept())
      accept_paused_until_ms_ = NowMs() + kAcceptPauseMs;
    // Forget vanished clients; tasks they waited for lose their requester.
    for (auto& client : clients_) {
      if (!client->closing)
        continue;
      // The tasks themselves stay, so a listener and a device can still finish them. Requester 0
      // matches no client, because ids start at 1, and the answer is then sent to no one.
      for (Board& board : boards_) {
        for (Task& task : board.queued)
          if (task.requester == client->id)
            task.requester = 0;
        for (auto& [id, task] : board.delivered)
          if (task.requester == client->id)
            task.requester = 0;
      }
      close(client->fd);
      // Marks the entry for the erase below. Erasing inside this loop would invalidate its
      // iterator.
      client->fd = -1;
    }
    // A client that went away freed a descriptor: accept again at once.
    if (std::erase_if(clients_, [](const auto& c) { return c->fd < 0; }) > 0)
      accept_paused_until_ms_ = 0;
  }
}

// Takes every waiting connection until the queue is empty. False tells Run to leave the listener
// out of the poll set for kAcceptPauseMs.
bool BoardService::Accept() {
  for (;;) {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // An interrupted call or a peer that gave up while queued says nothing about the next
      // connection, so the loop tries again.
      if (errno == EINTR || errno == ECONNABORTED)
        continue;
      // EAGAIN: nothing more waits. Out of descriptors (or memory): the connection stays queued
      // and the listener rests, rather than waking the loop again at once.
      return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    ucred peer{};
    socklen_t length = sizeof(peer);
    // The kernel supplies the peer's user id, so a client cannot claim another. A different user,
    // root included, is closed without a reply.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != getuid()) {
      close(fd);
      continue;
    }
    auto client = std::make_unique<Client>();
    // Ids are not reused, unlike descriptors, so an id kept in a task cannot come to mean a later
    // client.
    client->id = next_client_id_++;
    client->fd = fd;
    clients_.push_back(std::move(client));
  }
}

void BoardService::Reply(Client& client, const Header& header, const void* payload,
                         std::size_t size, int fd) {
  // A client that does not read its answers is dropped rather than allowed to block the board.
  if (!Send(client.fd, header, payload, size, fd, true))
    client.closing = true;
}

// Does nothing when the id is 0 or its client has gone, so callers need not check whether a task
// still has a requester.
void BoardService::ReplyTo(std::uint64_t client_id, const Header& header) {
  if (Client* client = FindClient(client_id); client != nullptr && !client->closing)
    Reply(*client, header);
}

BoardService::Board* BoardService::FindBoard(std::int32_t number) {
  for (Board& board : boards_)
    if (board.number == number)
      return &board;
  return nullptr;
}

BoardService::Client* BoardService::FindClient(std::uint64_t id) {
  for (auto& client : clients_)
    if (client->id == id)
      return client.get();
  return nullptr;
}

// Puts a running number before each line, as in "17 cancel board=0". The number goes on when the
// log is trimmed or cleared, so a client can confirm lines by number whatever was dropped in
// between. Beyond the limit the oldest lines go first.
void BoardService::Log(std::string line) {
  log_.push_back(std::to_string(++log_sequence_) + " " + line);
  while (log_.size() > config_.log_limit)
    log_.pop_front();
}

// Each reply starts as a copy of the request header with result and words cleared, so the
// operation code comes back unchanged. A connection that has opened no board has board -1, hence
// the null checks in the cases that need one.
void BoardService::Handle(Client& client, const Message& message) {
  const Header& request = message.header;
  Header reply = request;
  reply.status = 0;
  reply.error = 0;
  std::fill(std::begin(reply.words), std::end(reply.words), 0);
  Board* board = FindBoard(client.board);
  auto fail = [&](std::int32_t code) {
    reply.status = -1;
    reply.error = code;
    Reply(client, reply);
  };
  switch (static_cast<Op>(request.op)) {
    case Op::kOpen:
      Open(client, request);
      return;
    case Op::kVersion:
      // The bits of a float, not a converted integer; the receiver has to reinterpret them.
      reply.words[0] = static_cast<std::int32_t>(config_.library_version_bits);
      Reply(client, reply, config_.product_version.data(), config_.product_version.size());
      return;
    case Op::kEnumerate:
      // The count is the full one, but at most 16 numbers follow: with 18 boards, word 0 is 18 and
      // words 1 to 16 hold the first 16.
      reply.words[0] = static_cast<std::int32_t>(boards_.size());
      for (std::size_t i = 0; i < boards_.size() && i < 16; ++i)
        reply.words[1 + i] = boards_[i].number;
      Reply(client, reply);
      return;
    case Op::kSetConfigType:
      if (board == nullptr || !client.device)
        return fail(QM_ERR_INVALID_HANDLE);
      if (board->down)
        return fail(QM_ERR_BOARD_DOWN);
      board->config_type = request.words[0];
      Log("config board=" + std::to_string(board->number) +
          " type=" + std::to_string(request.words[0]));
      Reply(client, reply);
      return;
    case Op::kResetSignal:
      if (board == nullptr || !client.listener)
        return fail(QM_ERR_INVALID_HANDLE);
      Log("reset board=" + std::to_string(board->number) +
          " signal=" + std::to_string(request.words[0]));
      Reply(client, reply);
      return;
    case Op::kWait:
      Wait(client);
      return;
    case Op::kCancel:
      // The answer goes out as the reply to the pending wait, with word 1 set to show the
      // cancellation. If no wait is pending, for instance because a task was delivered just
      // before, nothing is sent.
      if (client.waiting) {
        client.waiting = false;
        reply.op = static_cast<std::uint32_t>(Op::kWait);
        reply.words[1] = 1;
        Log("cancel board=" + std::to_string(client.board));
        Reply(client, reply);
      }
      return;
    case Op::kAnswer:
      Answer(client, request);
      return;
    case Op::kWrite: {
      // A note that a write happened; the writer does not wait for an answer.
      if (board == nullptr || !client.device)
        return;
      const std::int32_t* w = request.words;
      Log("write board=" + std::to_string(board->number) + " image=" + std::to_string(w[0]) +
          " at=" + std::to_string(w[1]) + "," + std::to_string(w[2]) + " size=" +
          std::to_string(w[3]) + "x" + std::to_string(w[4]) + " bits=" + std::to_string(w[5]));
      return;
    }
    case Op::kRemExecute:
      Execute(client, message);
      return;
    case Op::kAdminList:
      AdminList(client);
      return;
    case Op::kAdminSignal:
      AdminSignal(client, request);
      return;
    case Op::kAdminDown:
    case Op::kAdminUp: {
      Board* target = FindBoard(request.words[0]);
      if (target == nullptr)
        return fail(QM_ERR_NO_BOARD);
      const bool down = static_cast<Op>(request.op) == Op::kAdminDown;
      Log(std::string(down ? "down" : "up") + " board=" + std::to_string(target->number));
      // status cannot be null here, because Listen refuses to start when a board has no mapped
      // page. Both the flag and the shared word change before FailTasks tells anyone.
      target->down = down;
      // Writers check this word before they touch the image memory.
      __atomic_store_n(target->status + kStatusDownOffset / sizeof(std::int32_t), down ? 1 : 0,
                       __ATOMIC_RELEASE);
      if (down)
        FailTasks(*target);
      else
        Dispatch(*target);
      Reply(client, reply);
      return;
    }
    case Op::kAdminFailOpen: {
      Board* target = FindBoard(request.words[0]);
      if (target == nullptr)
        return fail(QM_ERR_NO_BOARD);
      // Arms a failure for later opens; code 0 disarms it. A count of 0 or less keeps it armed
      // until it is changed, and a non-zero fourth word limits it to listeners.
      target->open_failure = request.words[1];
      target->open_failure_times = std::max(request.words[2], 0);
      target->open_failure_listener_only = request.words[3] != 0;
      Log("fail-open board=" + std::to_string(target->number) +
          " code=" + std::to_string(request.words[1]) +
          " times=" + std::to_string(target->open_failure_times) +
          (target->open_failure_listener_only ? " listener" : ""));
      Reply(client, reply);
      return;
    }
    case Op::kAdminLog:
      AdminLog(client, request.words[0] == 1,
               static_cast<std::size_t>(std::max(request.words[1], 0)));
      return;
    case Op::kAdminClearLog:
      log_.clear();
      Reply(client, reply);
      return;
    case Op::kAdminLogTaken:
      // Joins the low and high halves of a 64-bit number: words 5 and 1 give 4294967301. Each half
      // goes through uint32 first, since a negative word would otherwise fill the upper bits with
      // ones.
      AdminLogTaken(
          static_cast<std::uint32_t>(request.words[0]) |
          (static_cast<std::uint64_t>(static_cast<std::uint32_t>(request.words[1])) << 32));
      Reply(client, reply);
      return;
    case Op::kAdminMap:
      AdminMap(client, request);
      return;
    // Not served here: it leaves the switch and is refused below, together with operation codes
    // that match no case.
    case Op::kRemAlloc:
      break;
  }
  fail(QM_ERR_PARAMETER);
}

// Binds the connection to a board and a role. The first check that fails decides the code, and the
// client's fields are set only after all of them pass, so a refused connection may try again.
void BoardService::Open(Client& client, const Header& request) {
  Header reply = request;
  reply.status = 0;
  reply.error = 0;
  const std::int32_t number = request.words[0];
  const auto flags = static_cast<std::uint32_t>(request.words[1]);
  const bool listener = (flags & kListenerFlag) != 0;
  Board* board = FindBoard(number);
  std::int32_t code = 0;
  if (client.board >= 0)
    code = QM_ERR_PARAMETER;  // one handle per connection
  else if (board == nullptr)
    code = QM_ERR_NO_BOARD;
  else if (board->down)
    code = QM_ERR_BOARD_DOWN;
  else if (board->open_failure != 0 && (listener || !board->open_failure_listener_only)) {
    code = board->open_failure;
    // With a count of 2, the first matching open leaves 1, the second leaves 0 and disarms the
    // failure, and the third goes through. A count of 0 skips the decrement, so the failure stays.
    if (board->open_failure_times > 0 && --board->open_failure_times == 0)
      board->open_failure = 0;
  }
  const std::string what = "open board=" + std::to_string(number) + " flags=" + Hex(flags);
  if (code != 0) {
    Log(what + " failed code=" + std::to_string(code));
    reply.status = -1;
    reply.error = code;
    Reply(client, reply);
    return;
  }
  Log(what + " ok");
  client.board = number;
  client.listener = listener;
  client.device = !listener;
  reply.words[0] = static_cast<std::int32_t>(config_.memory_size);
  // A listener learns the memory size but gets neither the image table nor a descriptor.
  if (listener) {
    Reply(client, reply);
    return;
  }
  Reply(client, reply, config_.images.data(), config_.images.size() * sizeof(ImageEntry),
        board->memory_fd);
}

// A wait that is accepted gets no reply here. It comes later from Deliver, from FailTasks or from
// a cancel, and until then a second wait on the same connection is refused.
void BoardService::Wait(Client& client) {
  Board* board = FindBoard(client.board);
  Header reply = Request(Op::kWait);
  if (board == nullptr || !client.listener || client.waiting) {
    reply.status = -1;
    reply.error = QM_ERR_INVALID_HANDLE;
    Reply(client, reply);
    return;
  }
  if (board->down) {
    // The same reply as FailTasks sends, so a listener sees one result whether the board went down
    // before or during its wait.
    reply.words[0] = 1;
    reply.error = QM_ERR_BOARD_DOWN;
    Reply(client, reply);
    return;
  }
  // Must be set before Dispatch, which looks for waiting clients; a task already in the queue is
  // then delivered at once.
  client.waiting = true;
  Dispatch(*board);
}

// Deliver ends a listener's wait, so each gets one task at most, in order of connection. With
// three tasks and two waiting listeners, the first two tasks go out and the third stays queued.
void BoardService::Dispatch(Board& board) {
  if (board.down)
    return;
  for (auto& client : clients_) {
    if (board.queued.empty())
      return;
    if (client->waiting && !client->closing && client->board == board.number)
      Deliver(*client, board);
  }
}

// Needs a queue that is not empty, which Dispatch checks before each call. The task is removed
// only after the send succeeds; otherwise it stays in front for the next waiting listener.
void BoardService::Deliver(Client& listener, Board& board) {
  Task task = board.queued.front();
  Header reply = Request(Op::kWait);
  // Counted before the removal, so it includes this task: 3 queued gives 3.
  reply.words[2] = static_cast<std::int32_t>(board.queued.size());  // signals that arrived
  reply.words[3] = task.task_id;
  reply.words[4] = task.request;
  reply.words[5] = task.image_id;
  listener.waiting = false;
  // A listener that vanished while it waited does not take the task with it.
  if (!Send(listener.fd, reply, nullptr, 0, -1, true)) {
    listener.closing = true;
    return;
  }
  board.queued.pop_front();
  // Kept by id until Answer or FailTasks settles it.
  board.delivered[task.task_id] = task;
  Log("deliver board=" + std::to_string(board.number) + " task=" + std::to_string(task.task_id) +
      " count=" + std::to_string(reply.words[2]));
}

// Ends everything outstanding on a board that goes down: pending waits, tasks in the queue and
// tasks delivered but unanswered. A device that answers one of them later gets
// QM_ERR_UNKNOWN_TASK.
void BoardService::FailTasks(Board& board) {
  // Carries the signal operation because it answers the requester's own signal request, which has
  // been held open.
  Header failed = Request(Op::kAdminSignal);
  failed.status = -1;
  failed.error = QM_ERR_BOARD_DOWN;
  for (auto& client : clients_) {
    if (client->waiting && client->board == board.number) {
      client->waiting = false;
      Header reply = Request(Op::kWait);
      reply.words[0] = 1;
      reply.error = QM_ERR_BOARD_DOWN;
      Reply(*client, reply);
    }
  }
  for (const Task& task : board.queued) {
    failed.words[0] = task.task_id;
    ReplyTo(task.requester, failed);
  }
  for (const auto& [id, task] : board.delivered) {
    failed.words[0] = task.task_id;
    ReplyTo(task.requester, failed);
  }
  board.queued.clear();
  board.delivered.clear();
}

// Sends up to two replies: one to the device that answered, and the result to the client that
// raised the signal, if it is still waiting.
void BoardService::Answer(Client& client, const Header& request) {
  Header reply = request;
  reply.status = 0;
  reply.error = 0;
  Board* board = FindBoard(client.board);
  if (board == nullptr || !client.device) {
    reply.status = -1;
    reply.error = QM_ERR_INVALID_HANDLE;
    Reply(client, reply);
    return;
  }
  const std::int32_t task_id = request.words[0];
  const std::int32_t status = request.words[1];
  const std::int32_t error_word = request.words[2];
  Log("answer board=" + std::to_string(board->number) + " task=" + std::to_string(task_id) +
      " status=" + std::to_string(status) + " error=" + std::to_string(error_word));
  const auto found = board->delivered.find(task_id);
  // The id was not delivered, was answered already, or was dropped when the board went down.
  if (found == board->delivered.end()) {
    reply.status = -1;
    reply.error = QM_ERR_UNKNOWN_TASK;
    Reply(client, reply);
    return;
  }
  Header answer = Request(Op::kAdminSignal);
  answer.words[0] = task_id;
  answer.words[1] = status;
  answer.words[2] = error_word;
  // Copied first, because erasing the entry invalidates `found`. The erase also makes a second
  // answer to the same task fail.
  const std::uint64_t requester = found->second.requester;
  board->delivered.erase(found);
  Reply(client, reply);
  ReplyTo(requester, answer);
}

// Checks a command block, logs it and acknowledges it; the image memory is not touched.
void BoardService::Execute(Client& client, const Message& message) {
  Header reply = message.header;
  reply.status = 0;
  reply.error = 0;
  Board* board = FindBoard(client.board);
  const std::size_t count = message.payload.size() / sizeof(std::int32_t);
  // Copying into a vector of words avoids reading the payload bytes at a wrong alignment.
  // Left-over bytes are dropped here and make the size check below refuse the block.
  std::vector<std::int32_t> block(count);
  if (count > 0)
    std::memcpy(block.data(), message.payload.data(), count * sizeof(std::int32_t));
  std::int32_t code = 0;
  // The order guards the indexes: block[1] is read only once count is at least 4, and block[4]
  // once it is 5 or 8. Word 1 must be the count less 4, so 0x200AD with 8 words needs 4 there and
  // 0x200AE with 5 words needs 1.
  if (board == nullptr || !client.device)
    code = QM_ERR_INVALID_HANDLE;
  else if (board->down)
    code = QM_ERR_BOARD_DOWN;
  else if (message.payload.size() % 4 != 0 || count < 4 ||
           block[1] != static_cast<std::int32_t>(count) - 4)
    code = QM_ERR_PARAMETER;
  else if (!((block[0] == 0x200AD && count == 8) || (block[0] == 0x200AE && count == 5)))
    code = QM_ERR_PARAMETER;
  else if (FindImage(config_.images, block[4]) == nullptr)
    code = QM_ERR_NO_IMAGE;
  if (code != 0) {
    // Uses the client's number, as `board` may be null on this path.
    Log("remcmd board=" + std::to_string(client.board) + " refused code=" + std::to_string(code));
    reply.status = -1;
    reply.error = code;
    Reply(client, reply);
    return;
  }
  std::string line = "remcmd board=" + std::to_string(board->number) +
                     " cmd=" + Hex(static_cast<std::uint32_t>(block[0])) +
                     " image=" + std::to_string(block[4]);
  if (count == 8)
    line += " refs=" + std::to_string(block[5]) + "," + std::to_string(block[6]) + "," +
            std::to_string(block[7]);
  Log(line);
  Reply(client, reply);
}

// Queues a task. A client that asked to wait gets no reply now, but one from Answer or FailTasks;
// otherwise it gets the task id at once.
void BoardService::AdminSignal(Client& client, const Header& request) {
  Header reply = request;
  reply.status = 0;
  reply.error = 0;
  Board* board = FindBoard(request.words[0]);
  if (board == nullptr || board->down) {
    reply.status = -1;
    reply.error = board == nullptr ? QM_ERR_NO_BOARD : QM_ERR_BOARD_DOWN;
    Reply(client, reply);
    return;
  }
  // Only undelivered tasks count towards the limit: with 1024 in the queue the next is refused,
  // and it uses up no task id.
  if (board->queued.size() >= kMaxQueuedSignals) {
    reply.status = -1;
    reply.error = QM_ERR_QUEUE_FULL;
    Log("signal board=" + std::to_string(board->number) +
        " refused: " + std::to_string(board->queued.size()) + " signals undelivered");
    Reply(client, reply);
    return;
  }
  Task task;
  task.task_id = board->next_task_id++;
  task.image_id = request.words[1];
  task.request = request.words[2];
  const bool wait = request.words[3] != 0;
  task.requester = wait ? client.id : 0;
  Log("signal board=" + std::to_string(board->number) + " task=" + std::to_string(task.task_id) +
      " image=" + std::to_string(task.image_id) + " request=" + std::to_string(task.request));
  board->queued.push_back(task);
  if (!wait) {
    reply.words[0] = task.task_id;
    reply.words[1] = -1;  // not answered yet
    Reply(client, reply);
  }
  Dispatch(*board);
}

// Text for people: a line per board, then a line per image. Plane and parent ids of 0 mean none
// and are left out, and text beyond kMaxPayload is cut off.
void BoardService::AdminList(Client& client) {
  std::string text;
  for (const Board& board : boards_) {
    text += "board " + std::to_string(board.number) + (board.down ? " down" : " up") +
            " config_type=" + std::to_string(board.config_type) +
            " queued=" + std::to_string(board.queued.size()) +
            " pending=" + std::to_string(board.delivered.size()) + "\n";
  }
  for (const ImageEntry& image : config_.images) {
    text += "  image " + std::to_string(image.id) + " " + std::to_string(image.width) + "x" +
            std::to_string(image.height) + " kind " + std::to_string(image.kind);
    if (image.parent != 0)
      text += " plane of " + std::to_string(image.parent);
    if (image.first_plane != 0)
      text += (image.kind == 1 ? " uv=" : " g=") + std::to_string(image.first_plane);
    if (image.second_plane != 0)
      text += " b=" + std::to_string(image.second_plane);
    for (std::int32_t element : image.elements)
      if (element != 0)
        text += " element=" + std::to_string(element);
    text += "\n";
  }
  Header reply = Request(Op::kAdminList);
  Reply(client, reply, text.data(), std::min(text.size(), kMaxPayload));
}

void BoardService::AdminLog(Client& client, bool take, std::size_t skip) {
  // A few chunks per request, so that they all fit the client's queue of datagrams however
  // long the log has grown; the client asks again while lines remain.
  constexpr std::size_t kChunksPerReply = 4;
  // Lines are cut to a quarter of a message, so every chunk holds at least one.
  constexpr std::size_t kLineLimit = kMaxPayload / 4;
  // Taking starts at the front: the lines of an earlier take that were not confirmed are
  // still there.
  std::size_t next = take ? 0 : std::min(skip, log_.size());
  for (std::size_t chunks = 0; chunks < kChunksPerReply && !client.closing; ++chunks) {
    std::string chunk;
    const std::size_t first = next;
    // Half a message is the limit for a chunk. A cut line needs a quarter plus its newline, so a
    // first line fits and the loop moves forward.
    while (next < log_.size() &&
           chunk.size() + std::min(log_[next].size(), kLineLimit) + 1 <= kMaxPayload / 2)
      chunk += log_[next++].substr(0, kLineLimit) + "\n";
    Header reply = Request(Op::kAdminLog);
    const bool last = next == log_.size() || chunks + 1 == kChunksPerReply;
    // Status 1 says another chunk of this same request follows, while word 0 says the client must
    // send a new request. An empty log gives a single empty chunk with both at 0.
    reply.status = last ? 0 : 1;
    reply.words[0] = next < log_.size() ? 1 : 0;  // lines remain: ask again
    reply.words[1] = static_cast<std::int32_t>(next - first);
    // Every line starts with its sequence number.
    const std::uint64_t sequence =
        next > 0 ? std::strtoull(log_[next - 1].c_str(), nullptr, 10) : 0;
    // The number of the last line sent, in two halves. The client returns it to confirm the lines,
    // and only then are they removed, so a reply that gets lost loses no lines.
    reply.words[2] = static_cast<std::int32_t>(static_cast<std::uint32_t>(sequence));
    reply.words[3] = static_cast<std::int32_t>(static_cast<std::uint32_t>(sequence >> 32));
    Reply(client, reply, chunk.data(), chunk.size());
    if (last)
      break;
  }
}

void BoardService::AdminLogTaken(std::uint64_t sequence) {
  // strtoull stops at the space after the number. Numbers rise from front to back, so the loop
  // ends at the first line logged after the confirmed one.
  while (!log_.empty() && std::strtoull(log_.front().c_str(), nullptr, 10) <= sequence)
    log_.pop_front();
}

void BoardService::AdminMap(Client& client, const Header& request) {
  Header reply = request;
  Board* board = FindBoard(request.words[0]);
  if (board == nullptr) {
    reply.status = -1;
    reply.error = QM_ERR_NO_BOARD;
    Reply(client, reply);
    return;
  }
  // A read-only descriptor of the same memory, so a dump can never change the board.
  const std::string self = "/proc/self/fd/" + std::to_string(board->memory_fd);
  // Opening through /proc makes a new open file with its own access mode; dup would share the
  // writable one.
  const int read_only = open(self.c_str(), O_RDONLY | O_CLOEXEC);
  if (read_only < 0) {
    reply.status = -1;
    reply.error = QM_ERR_LIBRARY;
    Reply(client, reply);
    return;
  }
  reply.words[0] = static_cast<std::int32_t>(config_.memory_size);
  Reply(client, reply, config_.images.data(), config_.images.size() * sizeof(ImageEntry),
        read_only);
  // The message in flight holds its own reference to the open file, so this copy can go. Without
  // the close each request would leak a descriptor.
  close(read_only);
}

}  // namespace kt410sim
