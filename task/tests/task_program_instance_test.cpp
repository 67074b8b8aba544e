// One task program per store: the hand-over of a later start's job to the running program, with
// programs that end, stop or are slow, and peers of another user.
#include "task/TaskProgramInstance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/dialog_logic.h"
#include "platform/core/folders.h"
#include "platform/core/ui_services.h"
#include "platform/core/temp_folders.h"
#include "platform/core/tests/missing_peer.h"
#include "task/CTaskListDlg.h"
#include "task/CTaskServices.h"
#include "task/CtaskApp.h"
#include "task/tests/slurp.h"

namespace task_program_instance_test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Result = TaskProgramInstance::HandOverResult;

// Waits up to 20 s for the question to come true.
bool AwaitTrue(const std::function<bool()>& done) {
  for (auto waited = 0ms; waited < 20s; waited += 20ms) {
    if (done()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return done();
}

// Whether the process ended within 20 s (killed after that); its wait status.
bool AwaitExit(pid_t pid, int& status) {
  const bool ended = AwaitTrue([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  return ended;
}

// Another user's process (nobody) that listens on a socket and waits 3 s for a connection. bind
// makes the socket: as root when bind_as_root (which can place it where nobody could), else as
// nobody. It ends with 0 when no connection came, 1 when one did, 3 when it could not listen.
pid_t StartSquatter(const std::function<int()>& bind, bool bind_as_root) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t squatter = ::fork();
  if (squatter == 0) {
    ::close(ready[0]);
    int fd = bind_as_root ? bind() : -1;
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    if (!bind_as_root) fd = bind();
    if (fd < 0 || ::listen(fd, 8) != 0) ::_exit(3);
    (void)!::write(ready[1], "r", 1);
    pollfd wait{fd, POLLIN, 0};
    ::_exit(::poll(&wait, 1, 3000) == 1 ? 1 : 0);
  }
  ::close(ready[1]);
  pollfd listening{ready[0], POLLIN, 0};
  ::poll(&listening, 1, 10000);  // or it could not listen: its exit code says so
  ::close(ready[0]);
  return squatter;
}

// A socket bound to a file, or to an abstract name when the path starts with a zero byte.
int BoundSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) return fd;
  ::close(fd);
  return -1;
}

class TaskHandOverTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pmtpi.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
    ::setenv("XDG_DATA_HOME", folder_.c_str(), 1);
    // The user's own runtime folder (0700, as a session's is).
    ASSERT_EQ(::mkdir((folder_ / "run").c_str(), 0700), 0);
    ::setenv("XDG_RUNTIME_DIR", (folder_ / "run").c_str(), 1);
    temp_ = folder_ / "Pelmaris/Temp";
    store_ = CString((folder_ / "Scheduler").string());
  }
  void TearDown() override {
    if (program_ > 0) {
      ::kill(program_, SIGKILL);
      ::waitpid(program_, nullptr, 0);
    }
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(folder_);
  }

  // A request file that a program which has ended since left in a temporary folder of its own,
  // as a dashboard leaves the request it started the task program on.
  fs::path LeftRequest(const std::string& folder_name, const std::string& bytes) const {
    const fs::path request = temp_ / folder_name / "r.createtask";
    const pid_t maker = ::fork();
    if (maker == 0) {
      pelmaris::core::CreateDirectoryRecursive(CString(request.parent_path().string()));
      std::ofstream(request) << bytes;
      ::_exit(0);
    }
    ::waitpid(maker, nullptr, 0);
    return request;
  }

  // A running program of the store in a process of its own: it logs each job it takes, one line
  // each (the job's letter, then its argument).
  void StartProgram() {
    const fs::path ready = folder_ / "program.ready";
    program_ = ::fork();
    if (program_ == 0) {
      std::optional<TaskProgramInstance> instance = TaskProgramInstance::Claim(store_);
      if (!instance) ::_exit(3);
      std::ofstream(ready) << "ready";
      for (;;) {
        if (const std::optional<TaskProgramRequest> request = instance->TakeRequest()) {
          const char letter = request->job == TaskJob::ImportCreateTaskFile ? 'I' : request->job == TaskJob::ShowTaskList ? 'L' : 'S';
          std::ofstream(folder_ / "program.log", std::ios::app) << letter << request->argument.ToUtf8() << "\n";
        }
        std::this_thread::sleep_for(20ms);
      }
    }
    ASSERT_TRUE(AwaitTrue([&] { return fs::exists(ready); })) << "the program never listened";
  }

  // A connection to the program on that socket that is not a start's.
  static int Connect(const fs::path& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket.string().copy(address.sun_path, sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    ::close(fd);
    return -1;
  }

  fs::path folder_;
  fs::path temp_;
  CString store_;
  pid_t program_ = -1;
};

// The start ends once the program answered, and the next program's sweep removes the folder of
// the ended dashboard that wrote the request: the program that took it reads it all the same.
TEST_F(TaskHandOverTest, TakenRequestOutlivesTheSweepOfItsFolder) {
  const fs::path request = LeftRequest("REQ", "request bytes");
  std::optional<TaskProgramInstance> instance = TaskProgramInstance::Claim(store_);
  ASSERT_TRUE(instance.has_value());
  ASSERT_EQ(TaskProgramInstance::HandOver(store_, {TaskJob::ImportCreateTaskFile, CString(request.string())}), Result::kTaken);
  pelmaris::core::RemoveAbandonedTempFolders();
  EXPECT_FALSE(fs::exists(temp_ / "REQ"));

  const std::optional<TaskProgramRequest> taken = instance->TakeRequest();
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->job, TaskJob::ImportCreateTaskFile);
  EXPECT_EQ(Slurp(taken->argument.ToUtf8()), "request bytes");

  // A request outside the temporary folder is the user's file: it is read where it is.
  std::ofstream(folder_ / "mine.createtask") << "mine";
  const CString mine((folder_ / "mine.createtask").string());
  ASSERT_EQ(TaskProgramInstance::HandOver(store_, {TaskJob::ImportCreateTaskFile, mine}), Result::kTaken);
  EXPECT_EQ(instance->TakeRequest()->argument, mine);

  // What the program took goes with it.
  const fs::path own_folder = fs::path(taken->argument.ToUtf8()).parent_path().parent_path();
  ASSERT_EQ(own_folder.parent_path(), temp_);
  instance.reset();
  EXPECT_FALSE(fs::exists(own_folder));
}

// A job taken while the program's last window closed is done before the program ends; from then
// on a start finds no program to hand its job to, and becomes the program.
TEST_F(TaskHandOverTest, JobTakenAsTheProgramEndsIsDone) {
  const CTaskServices services;
  CtaskApp app(services);
  app.m_scheduler = pelmaris::scheduler::Scheduler(store_);
  ASSERT_EQ(app.ClaimProgram(TaskJob::ShowTaskList, {}), CtaskApp::ProgramClaim::kThisProgram);
  ASSERT_EQ(TaskProgramInstance::HandOver(store_, {TaskJob::ShowTaskList, {}}), Result::kTaken);
  auto& runner = pelmaris::core::GetHeadlessModalRunner();
  runner.Clear();
  runner.QueueAnswer(IDCANCEL);  // the list the job asked for, closed
  app.ServeTakenRequests();
  EXPECT_EQ(runner.GetShownDialogs(), std::vector<UINT>{CTaskListDlg::IDD});
  EXPECT_EQ(TaskProgramInstance::HandOver(store_, {TaskJob::ShowTaskList, {}}), Result::kNoProgram);
}

// A stopped program (as a busy one) answers no start: each fails within its deadline, even
// beyond what the program's queue holds, and the program, running again, takes none of their
// jobs but the next start's. A request it reads once its start has failed goes, as the failed
// start removes it (it holds a password); one it never read stays for its start: none is kept
// anywhere else.
TEST_F(TaskHandOverTest, StoppedProgramAnswersNoStartAndTakesNoJobLater) {
  StartProgram();
  ASSERT_EQ(::kill(program_, SIGSTOP), 0);
  constexpr int kStarts = 12;
  std::vector<fs::path> requests;
  for (int start_idx = 0; start_idx < kStarts; ++start_idx) {
    requests.push_back(LeftRequest("REQ" + std::to_string(start_idx), "request " + std::to_string(start_idx)));
  }
  std::vector<std::future<Result>> starts;
  for (const fs::path& request : requests) {
    starts.push_back(std::async(std::launch::async, [this, request] {
      return TaskProgramInstance::HandOver(store_, {TaskJob::ImportCreateTaskFile, CString(request.string())});
    }));
  }
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  bool all_ended = true;
  for (std::future<Result>& start : starts) all_ended = start.wait_until(deadline) == std::future_status::ready && all_ended;
  if (!all_ended) ::kill(program_, SIGKILL);  // frees a start that blocks, so the test can end
  ASSERT_TRUE(all_ended) << "a start waited for the stopped program without a deadline";
  for (std::future<Result>& start : starts) EXPECT_EQ(start.get(), Result::kNoAnswer);

  ASSERT_EQ(::kill(program_, SIGCONT), 0);
  ASSERT_EQ(TaskProgramInstance::HandOver(store_, {TaskJob::ShowScheduledTasks, u"Pelmaris - sales"}), Result::kTaken);
  // Jobs are taken in order: once the last one is logged, any taken before it would be too.
  ASSERT_TRUE(AwaitTrue([&] { return !Slurp(folder_ / "program.log").empty(); }));
  EXPECT_EQ(Slurp(folder_ / "program.log"), "SPelmaris - sales\n");
  for (int start_idx = 0; start_idx < kStarts; ++start_idx) {
    if (fs::exists(requests[start_idx])) {
      EXPECT_EQ(Slurp(requests[start_idx]), "request " + std::to_string(start_idx));
    }
  }
  for (const auto& entry : fs::recursive_directory_iterator(temp_)) {
    if (entry.is_regular_file()) {
      EXPECT_NE(std::find(requests.begin(), requests.end(), entry.path()), requests.end()) << entry.path();
    }
  }
}

// A peer that sends a byte every 0.9 s, and one of another user doing the same, hold up neither a
// start nor the window that takes its job; the other user's peer is dropped before it is read.
TEST_F(TaskHandOverTest, SlowOrForeignPeerHoldsUpNoStart) {
  std::optional<TaskProgramInstance> instance = TaskProgramInstance::Claim(store_);
  ASSERT_TRUE(instance.has_value());
  // Sends a byte at a time until the program drops the connection; true when it was dropped.
  const auto dribble = [](int fd) {
    const std::string request = "Sslow item name";
    for (const char byte : request) {
      if (::send(fd, &byte, 1, MSG_NOSIGNAL) != 1) return true;
      std::this_thread::sleep_for(900ms);
    }
    return false;
  };
  const fs::path name = TaskProgramInstance::SocketPath(store_);
  std::atomic<bool> slow_done = false;
  std::thread slow([&] {
    const int fd = Connect(name);
    if (fd >= 0) dribble(fd);
    slow_done = true;
    if (fd >= 0) ::close(fd);
  });
  const bool as_root = ::geteuid() == 0;
  pid_t foreign = -1;
  if (as_root) {
    foreign = ::fork();
    if (foreign == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
      // It cannot reach the socket in the user's private folder; were it to, it is dropped.
      const int fd = Connect(name);
      ::_exit(fd < 0 || dribble(fd) ? 0 : 1);
    }
  }
  std::this_thread::sleep_for(300ms);  // both connected and under way

  ASSERT_EQ(TaskProgramInstance::HandOver(store_, {TaskJob::ShowScheduledTasks, u"Pelmaris - sales"}), Result::kTaken);
  const std::optional<TaskProgramRequest> taken = instance->TakeRequest();
  EXPECT_FALSE(slow_done) << "the slow peer held up the window until it was done";
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(taken->argument, u"Pelmaris - sales");
  slow.join();
  EXPECT_FALSE(instance->TakeRequest().has_value()) << "the slow peer's request was taken";
  if (!as_root) PELMARIS_MISSING_PEER("root, to connect as another user");
  int status = 0;
  ASSERT_TRUE(AwaitExit(foreign, status));
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 3) << "could not become the other user";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's peer was read";
}

// A program killed without ending its listening leaves its socket file: a start finds no program
// behind it at once, and the next program listens in its place, on a socket only the user can
// reach, which goes when that program ends.
TEST_F(TaskHandOverTest, SocketOfAKilledProgramIsReplaced) {
  StartProgram();
  const fs::path socket = TaskProgramInstance::SocketPath(store_);
  ASSERT_EQ(socket.parent_path(), folder_ / "run/pelmaris");
  struct stat info {};
  ASSERT_EQ(::stat(socket.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(socket.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ::kill(program_, SIGKILL);
  ::waitpid(program_, nullptr, 0);
  program_ = -1;
  ASSERT_TRUE(fs::exists(socket));

  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(TaskProgramInstance::HandOver(store_, {TaskJob::ShowTaskList, {}}), Result::kNoProgram);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "waited for a program that is gone";
  std::optional<TaskProgramInstance> instance = TaskProgramInstance::Claim(store_);
  ASSERT_TRUE(instance.has_value());
  EXPECT_EQ(TaskProgramInstance::HandOver(store_, {TaskJob::ShowTaskList, {}}), Result::kTaken);
  instance.reset();
  EXPECT_FALSE(fs::exists(socket));
}

// Another user can neither block the store's program nor be handed a start's job: not by holding
// a name any user can work out (the abstract name of earlier versions), nor through a runtime
// folder of its own where the user's should be (not used: the start says so and fails, never
// opening a second program in silence), nor through a socket of its own placed in the user's
// folder.
TEST_F(TaskHandOverTest, AnotherUserCanNeitherBlockNorTakeAStart) {
  if (::geteuid() != 0) PELMARIS_MISSING_PEER("root, to act as another user");
  const auto squatter_ended_unconnected = [](pid_t squatter) {
    int status = 0;
    return AwaitExit(squatter, status) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  const TaskProgramRequest list{TaskJob::ShowTaskList, {}};

  std::uint64_t hash = 14695981039346656037ull;
  for (const char byte : store_.ToUtf8()) {
    hash = (hash ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
  }
  const std::string abstract_name = std::string(1, '\0') + "pelmaris-task-0-" + std::to_string(hash);
  pid_t squatter = StartSquatter([&] { return BoundSocket(abstract_name); }, false);
  {
    std::optional<TaskProgramInstance> instance = TaskProgramInstance::Claim(store_);
    ASSERT_TRUE(instance.has_value()) << "the name another user holds blocks the program";
    EXPECT_EQ(TaskProgramInstance::HandOver(store_, list), Result::kTaken);
  }
  EXPECT_TRUE(squatter_ended_unconnected(squatter));

  const fs::path socket = TaskProgramInstance::SocketPath(store_);
  squatter = StartSquatter(
      [&] {
        const int fd = BoundSocket(socket.string());
        if (fd >= 0 && ::chown(socket.c_str(), 65534, 65534) != 0) return -1;
        return fd;
      },
      true);
  EXPECT_EQ(TaskProgramInstance::HandOver(store_, list), Result::kNoProgram);
  {
    std::optional<TaskProgramInstance> instance = TaskProgramInstance::Claim(store_);
    ASSERT_TRUE(instance.has_value());
    EXPECT_EQ(TaskProgramInstance::HandOver(store_, list), Result::kTaken);
  }
  EXPECT_TRUE(squatter_ended_unconnected(squatter));

  char pattern[] = "/tmp/pmshared.XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path shared = pattern;
  ::chmod(shared.c_str(), 0777);
  ::setenv("XDG_RUNTIME_DIR", shared.c_str(), 1);
  squatter = StartSquatter(
      [&] {
        ::mkdir((shared / "pelmaris").c_str(), 0777);
        ::chmod((shared / "pelmaris").c_str(), 0777);
        return BoundSocket((shared / "pelmaris" / socket.filename()).string());
      },
      false);
  EXPECT_EQ(TaskProgramInstance::HandOver(store_, list), Result::kNoProgram);
  EXPECT_FALSE(TaskProgramInstance::Claim(store_).has_value());
  const CTaskServices services;
  CtaskApp app(services);
  app.m_scheduler = pelmaris::scheduler::Scheduler(store_);
  pelmaris::core::GetHeadlessUiServices().ClearMessages();
  EXPECT_EQ(app.ClaimProgram(TaskJob::ShowTaskList, {}), CtaskApp::ProgramClaim::kNoPrivateFolder);
  EXPECT_FALSE(app.m_instance.has_value());
  ASSERT_EQ(pelmaris::core::GetHeadlessUiServices().GetMessages().size(), 1u);
  EXPECT_NE(pelmaris::core::GetHeadlessUiServices().GetMessages()[0].text.Find(CString((shared / "pelmaris").string())), -1);
  EXPECT_TRUE(squatter_ended_unconnected(squatter));
  fs::remove_all(shared);
}

// The user's own runtime folder that others can open (0755), or a link where it should be: the
// start names the folder, fails and drops the request it was given (never a second program in
// silence). Made private again, starts claim the store as before.
TEST_F(TaskHandOverTest, StartWithoutAPrivateFolderSaysSoAndFails) {
  const fs::path folder = folder_ / "run" / "pelmaris";
  const fs::path elsewhere = folder_ / "elsewhere";
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
  const struct {
    const char* name;
    std::function<void()> make;
  } kRows[] = {
      {"open to others", [&] { ::mkdir(folder.c_str(), 0755); ::chmod(folder.c_str(), 0755); }},
      {"a link", [&] { fs::remove(folder); fs::create_directory_symlink(elsewhere, folder); }},
  };
  const CTaskServices services;
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    row.make();
    const fs::path request = LeftRequest("REQ", "password inside");
    CtaskApp app(services);
    app.m_scheduler = pelmaris::scheduler::Scheduler(store_);
    pelmaris::core::GetHeadlessUiServices().ClearMessages();
    EXPECT_EQ(app.ClaimProgram(TaskJob::ImportCreateTaskFile, CString(request.string())), CtaskApp::ProgramClaim::kNoPrivateFolder);
    EXPECT_FALSE(app.m_instance.has_value());
    EXPECT_FALSE(fs::exists(request));
    const std::vector<pelmaris::core::HeadlessUiServices::Message> messages = pelmaris::core::GetHeadlessUiServices().GetMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.Find(CString(folder.string())), -1) << messages[0].text.ToUtf8();
    EXPECT_NE(messages[0].text.Find(u"not private to you"), -1);
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "a socket went where the link points";
  }
  fs::remove(folder);
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  CtaskApp app(services);
  app.m_scheduler = pelmaris::scheduler::Scheduler(store_);
  EXPECT_EQ(app.ClaimProgram(TaskJob::ShowTaskList, {}), CtaskApp::ProgramClaim::kThisProgram);
  EXPECT_TRUE(app.m_instance.has_value());
}

// A start whose job the running program did not take fails, and the request it was given goes
// with it: it holds the publishing password.
TEST_F(TaskHandOverTest, RequestOfAFailedHandOverIsRemoved) {
  StartProgram();
  ASSERT_EQ(::kill(program_, SIGSTOP), 0);
  const fs::path request = LeftRequest("REQ", "password inside");
  const CTaskServices services;
  CtaskApp app(services);
  app.m_scheduler = pelmaris::scheduler::Scheduler(store_);
  pelmaris::core::GetHeadlessUiServices().ClearMessages();
  EXPECT_EQ(app.ClaimProgram(TaskJob::ImportCreateTaskFile, CString(request.string())), CtaskApp::ProgramClaim::kNotAnswered);
  EXPECT_FALSE(fs::exists(request));
  EXPECT_EQ(pelmaris::core::GetHeadlessUiServices().GetMessages().size(), 1u);
}

}  // namespace
}  // namespace task_program_instance_test
