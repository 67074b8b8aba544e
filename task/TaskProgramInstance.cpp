#include "task/TaskProgramInstance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/core/folders.h"
#include "platform/core/guid.h"
#include "platform/core/hand_over_listener.h"
#include "platform/core/hand_over_socket.h"
#include "platform/core/stable_hash.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxRequest = 4096;
// The running program reads a request within the first limit and answers it; a start waits for
// that answer up to the second.
constexpr std::chrono::milliseconds kReadDeadline{2000};
constexpr std::chrono::milliseconds kAnswerWait{5000};
constexpr char kTakenAnswer = 'T';

// The store's files in the user's private hand-over folder: the socket, and the lock that the
// running program holds while it listens, so that a socket a killed program left is known as such.
struct StoreFiles {
  fs::path socket;
  fs::path lock;
};

std::optional<StoreFiles> FilesOf(const CString& store_folder) {
  const fs::path folder = pelmaris::core::HandOverFolder();
  if (folder.empty()) return std::nullopt;
  const std::string stem = "task-" + pelmaris::core::StableHashHex(store_folder.ToUtf8());
  return StoreFiles{folder / (stem + ".sock"), folder / (stem + ".lock")};
}

// The whole file, as an open file description's own lock: released when the holder ends, however
// it ends.
struct flock WholeFileLock() {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return lock;
}

// Whether a program holds the store's lock: it listens, is about to, or is ending. Asked without
// taking the lock, so that it never keeps a program from claiming the store.
bool ProgramHoldsLock(const fs::path& lock_path) {
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock lock = WholeFileLock();
  const bool held = ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  ::close(fd);
  return held;
}

// A request on the wire: one letter for the job, then its argument, up to the sender's end of
// the connection.
constexpr std::pair<TaskJob, char> kJobLetters[] = {
    {TaskJob::ShowTaskList, 'L'}, {TaskJob::ShowScheduledTasks, 'S'}, {TaskJob::ImportCreateTaskFile, 'I'}};

std::string Encode(const TaskProgramRequest& request) {
  for (const auto& [job, letter] : kJobLetters) {
    if (job == request.job) return letter + request.argument.ToUtf8();
  }
  return {};
}

std::optional<TaskProgramRequest> Decode(const std::string& text) {
  for (const auto& [job, letter] : kJobLetters) {
    if (!text.empty() && text[0] == letter) return TaskProgramRequest{job, CString(text.substr(1))};
  }
  return std::nullopt;
}

// Nothing once connected to a program of this user; else what became of the hand-over. Only a
// socket file of this user is connected to. A program that takes no connections (busy, stopped)
// lets them queue; once its queue is full it refuses more at once, and one that holds the lock
// listens soon or is ending: the start tries again until the deadline instead of blocking.
std::optional<TaskProgramInstance::HandOverResult> ConnectBy(int fd, const StoreFiles& files, Clock::time_point deadline) {
  sockaddr_un address;
  if (!pelmaris::core::FillAddress(files.socket, address)) return TaskProgramInstance::HandOverResult::kNoProgram;
  for (;;) {
    if (pelmaris::core::IsOwnSocket(files.socket)) {
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
      if (errno != EAGAIN && errno != EINTR && !ProgramHoldsLock(files.lock)) return TaskProgramInstance::HandOverResult::kNoProgram;
    } else if (!ProgramHoldsLock(files.lock)) {
      return TaskProgramInstance::HandOverResult::kNoProgram;
    }
    if (Clock::now() >= deadline) return TaskProgramInstance::HandOverResult::kNoAnswer;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!pelmaris::core::PeerIsOurUser(fd)) return TaskProgramInstance::HandOverResult::kNoProgram;
  return std::nullopt;
}

bool SendAll(int fd, std::string_view data, Clock::time_point deadline) {
  while (!data.empty()) {
    const ssize_t count = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (count > 0) {
      data.remove_prefix(static_cast<std::size_t>(count));
      continue;
    }
    if (count < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd writable{fd, POLLOUT, 0};
    if (::poll(&writable, 1, pelmaris::core::MillisecondsLeft(deadline)) == 0) return false;
  }
  return true;
}

// Whether the program answered that it took the job. The connection is shut before the answer is
// looked for: an answer written before counts, and one written after fails in the program, which
// then drops the job. So a start and the program never disagree on whether a job was taken.
bool AwaitAnswer(int fd, Clock::time_point deadline) {
  pollfd readable{fd, POLLIN, 0};
  while (::poll(&readable, 1, pelmaris::core::MillisecondsLeft(deadline)) < 0 && errno == EINTR) {
  }
  ::shutdown(fd, SHUT_RDWR);
  char answer = 0;
  return ::recv(fd, &answer, 1, MSG_DONTWAIT) == 1 && answer == kTakenAnswer;
}

// Whether the file lies inside a folder of the programs' temporary folder, where a sweep removes
// the folders of ended programs.
bool LiesInTempSubfolder(const fs::path& file) {
  std::error_code error;
  const fs::path temp = fs::canonical((pelmaris::core::GetProductFolder() + u"/Temp").ToUtf8(), error);
  if (error) return false;
  const fs::path folder = fs::canonical(file.parent_path(), error);
  if (error) return false;
  const auto [temp_end, rest] = std::mismatch(temp.begin(), temp.end(), folder.begin(), folder.end());
  return temp_end == temp.end() && rest != folder.end();
}

// A request file's move into this program's folder.
struct Move {
  fs::path from;
  fs::path to;
};

}  // namespace

// The running program's side: takes jobs on the listener's thread, for the window to fetch.
struct TaskProgramInstance::Server {
  pelmaris::core::HandOverListener listener;
  int lock_fd = -1;
  fs::path socket;
  std::mutex mutex;
  std::deque<TaskProgramRequest> taken;
  // This program's temporary folder for the request files it took; one folder for each, as their
  // names may be the same. Used on the listener's thread only.
  fs::path own_folder;
  int request_count = 0;

  ~Server() {
    StopListening();
    if (!own_folder.empty()) pelmaris::core::DeleteDirectoryRecursive(CString(own_folder.string()));
  }

  // The socket goes before the lock: a start that claims the store next finds no socket of ours.
  void StopListening() {
    listener.Stop();
    if (!socket.empty()) ::unlink(socket.c_str());
    socket.clear();
    if (lock_fd >= 0) ::close(lock_fd);
    lock_fd = -1;
  }

  void Serve(const std::string& wire, int connection) {
    std::optional<TaskProgramRequest> request = Decode(wire);
    if (!request) return;
    std::optional<Move> moved;
    if (request->job == TaskJob::ImportCreateTaskFile) {
      moved = TakeRequestFile(fs::path(request->argument.ToUtf8()));
      if (!moved) return;  // no answer: the start says it could not hand over
      request->argument = CString(moved->to.string());
    }
    // Under the lock, so that a start that has the answer finds its job taken.
    const std::lock_guard lock(mutex);
    if (::send(connection, &kTakenAnswer, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) {
      taken.push_back(std::move(*request));
      return;
    }
    // The start gave up waiting and fails: the request, which holds the publishing password,
    // goes with the job.
    if (moved && moved->from != moved->to) ::unlink(moved->to.c_str());
  }

  // Moves a request that lies in a temporary folder into one of this program's own before the
  // start that gave it ends, so that no sweep removes it before it is read. A request elsewhere,
  // or missing (the import says so), stays where it is.
  std::optional<Move> TakeRequestFile(const fs::path& file) {
    if (!LiesInTempSubfolder(file)) return Move{file, file};
    const fs::path folder = NewRequestFolder();
    if (folder.empty()) return std::nullopt;
    const fs::path to = folder / file.filename();
    if (std::rename(file.c_str(), to.c_str()) == 0) return Move{file, to};
    if (errno == ENOENT) return Move{file, file};
    return std::nullopt;
  }

  fs::path NewRequestFolder() {
    if (own_folder.empty()) {
      const CString folder = pelmaris::core::GetProductFolder() + u"/Temp/" + pelmaris::core::FormatGuidBare(pelmaris::core::NewGuid());
      if (pelmaris::core::CreateDirectoryRecursive(folder) != pelmaris::core::ERROR_SUCCESS) return {};
      own_folder = folder.ToUtf8();
    }
    const fs::path folder = own_folder / std::to_string(++request_count);
    return ::mkdir(folder.c_str(), 0700) == 0 ? folder : fs::path();
  }
};

fs::path TaskProgramInstance::SocketPath(const CString& store_folder) {
  const std::optional<StoreFiles> files = FilesOf(store_folder);
  return files ? files->socket : fs::path();
}

std::optional<TaskProgramInstance> TaskProgramInstance::Claim(const CString& store_folder) {
  const std::optional<StoreFiles> files = FilesOf(store_folder);
  if (!files) return std::nullopt;
  auto server = std::make_unique<Server>();
  server->lock_fd = ::open(files->lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  struct flock lock = WholeFileLock();
  if (server->lock_fd < 0 || ::fcntl(server->lock_fd, F_OFD_SETLK, &lock) != 0) return std::nullopt;
  // Holding the lock, this program knows that a socket at the name is a dead program's.
  const int fd = pelmaris::core::ListenOnSocketFile(files->socket);
  if (fd < 0) return std::nullopt;
  server->socket = files->socket;
  Server* const serving = server.get();
  const pelmaris::core::HandOverListener::Rules rules{.max_request = kMaxRequest, .deadline = kReadDeadline};
  const auto serve = [serving](const std::string& wire, int connection) { serving->Serve(wire, connection); };
  if (!server->listener.Start(fd, rules, serve)) return std::nullopt;
  return TaskProgramInstance(std::move(server));
}

TaskProgramInstance::HandOverResult TaskProgramInstance::HandOver(const CString& store_folder,
                                                                  const TaskProgramRequest& task_request) {
  const std::string request = Encode(task_request);
  if (request.empty() || request.size() > kMaxRequest) return HandOverResult::kNoAnswer;  // it would refuse it
  const std::optional<StoreFiles> files = FilesOf(store_folder);
  if (!files) return HandOverResult::kNoProgram;
  const Clock::time_point deadline = Clock::now() + kAnswerWait;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return HandOverResult::kNoProgram;
  HandOverResult result = HandOverResult::kNoAnswer;
  if (const std::optional<HandOverResult> failed = ConnectBy(fd, *files, deadline)) {
    result = *failed;
  } else if (SendAll(fd, request, deadline) && ::shutdown(fd, SHUT_WR) == 0 && AwaitAnswer(fd, deadline)) {
    result = HandOverResult::kTaken;  // the request ended where this side ended
  }
  ::close(fd);
  return result;
}

TaskProgramInstance::TaskProgramInstance(std::unique_ptr<Server> server) : server_(std::move(server)) {}
TaskProgramInstance::TaskProgramInstance(TaskProgramInstance&& other) noexcept = default;
TaskProgramInstance& TaskProgramInstance::operator=(TaskProgramInstance&& other) noexcept = default;
TaskProgramInstance::~TaskProgramInstance() = default;

std::optional<TaskProgramRequest> TaskProgramInstance::TakeRequest() {
  if (!server_) return std::nullopt;
  const std::lock_guard lock(server_->mutex);
  if (server_->taken.empty()) return std::nullopt;
  TaskProgramRequest request = std::move(server_->taken.front());
  server_->taken.pop_front();
  return request;
}

void TaskProgramInstance::StopListening() {
  if (server_) server_->StopListening();
}
