#include "platform/core/file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <sys/stat.h>
#include <sys/time.h>
#include <csignal>
#include <chrono>
#include <pthread.h>
#include <unistd.h>

#include "platform/core/archive.h"
#include "platform/core/tests/missing_peer.h"

namespace {

namespace fs = std::filesystem;

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("file_test_" + std::to_string(getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  CString PathOf(const std::string& name) const { return CString((folder_ / name).string()); }

  void WriteBytes(const std::string& name, const std::string& bytes) const {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  std::string ReadBytes(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }
  std::size_t EntryCount() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), {})); }

  fs::path folder_;
};

TEST_F(FileTest, OpenFailuresNameThePathAndCause) {
  struct Row {
    std::string name;
    unsigned flags;
    int cause;
  };
  fs::create_directory(folder_ / "sub");
  const std::vector<Row> rows = {
      {"missing.bin", CFile::modeRead, CFileException::fileNotFound},
      {"no/such/folder.bin", CFile::modeCreate | CFile::modeWrite, CFileException::fileNotFound},
      {"sub", CFile::modeRead, CFileException::accessDenied},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(PathOf(row.name), row.flags, &error));
    EXPECT_EQ(error.m_cause, row.cause);
    EXPECT_EQ(error.m_strFileName, PathOf(row.name));
    EXPECT_NE(std::string(error.what()).find(row.name), std::string::npos);
    EXPECT_THROW(CFile(PathOf(row.name), row.flags), CFileException);
  }
}

TEST_F(FileTest, ReadWriteSeekAndStatus) {
  {
    CFile file(PathOf("data.bin"), CFile::modeCreate | CFile::modeReadWrite);
    file.Write("hello world", 11);
    EXPECT_EQ(file.GetLength(), 11u);
    EXPECT_EQ(file.Seek(-5, CFile::end), 6u);
    char word[8] = {};
    EXPECT_EQ(file.Read(word, sizeof(word)), 5u);  // short read at the end
    EXPECT_STREQ(word, "world");
    EXPECT_EQ(file.Read(word, 1), 0u);
    file.SetLength(5);
    EXPECT_EQ(file.GetFileName(), CString(u"data.bin"));
    EXPECT_EQ(file.GetFilePath(), PathOf("data.bin"));
  }
  EXPECT_EQ(ReadBytes("data.bin"), "hello");
  {
    CFile append(PathOf("data.bin"), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
    append.SeekToEnd();
    append.Write("!", 1);
  }
  EXPECT_EQ(ReadBytes("data.bin"), "hello!");

  CFileStatus status;
  ASSERT_TRUE(CFile::GetStatus(PathOf("data.bin"), status));
  EXPECT_EQ(status.m_size, 6u);
  EXPECT_GT(status.m_mtime, 0);
  EXPECT_FALSE(CFile::GetStatus(PathOf("nothing"), status));
  CFile::Rename(PathOf("data.bin"), PathOf("moved.bin"));
  CFile::Remove(PathOf("moved.bin"));
  EXPECT_THROW(CFile::Remove(PathOf("moved.bin")), CFileException);
}

// A full disk must surface when the archive writes, not pass as a successful save.
TEST_F(FileTest, WriteFailureReachesTheCaller) {
  if (!fs::exists("/dev/full")) PELMARIS_MISSING_PEER("/dev/full");
  CFile file(u"/dev/full", CFile::modeWrite);
  CArchive archive(&file, CArchive::store);
  archive << CString(u"data");
  try {
    archive.Close();
    FAIL() << "no exception";
  } catch (const CFileException& error) {
    EXPECT_EQ(error.m_cause, CFileException::diskFull);
    EXPECT_EQ(error.m_strFileName, CString(u"/dev/full"));
  }
}

TEST_F(FileTest, FileExistsOnlyForRegularFiles) {
  std::ofstream(folder_ / "plain.txt") << "x";
  fs::create_symlink(folder_ / "plain.txt", folder_ / "link.txt");
  const struct {
    CString path;
    bool exists;
  } cases[] = {
      {PathOf("plain.txt"), true}, {PathOf("link.txt"), true}, {PathOf("missing.txt"), false},
      {CString(folder_.string()), false},  // a folder is not a file to read or run
      {CString(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.ToUtf8());
    EXPECT_EQ(pelmaris::core::FileExists(c.path), c.exists);
  }
}

// A signal that interrupts a write to a slow reader cuts it short (or fails it with EINTR):
// every piece must still arrive, in order.
TEST_F(FileTest, WriteAllGoesOnAfterInterruptedWrites) {
  struct sigaction tick = {}, previous = {};
  tick.sa_handler = [](int) {};  // no SA_RESTART: the write returns early
  ASSERT_EQ(::sigaction(SIGALRM, &tick, &previous), 0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string sent(1 << 20, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 % 251);
  std::string received;
  std::thread reader([&] {
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_BLOCK, &alarm, nullptr);  // the writer takes the signals
    char buffer[4096];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
      received.append(buffer, static_cast<std::size_t>(got));
      if (received.size() % (64 * 4096) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const itimerval every_ms = {{0, 1000}, {0, 1000}}, stop = {};
  ::setitimer(ITIMER_REAL, &every_ms, nullptr);
  EXPECT_TRUE(pelmaris::core::WriteAll(fds[1], sent));
  ::setitimer(ITIMER_REAL, &stop, nullptr);
  ::sigaction(SIGALRM, &previous, nullptr);
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size() << " bytes";
}

TEST_F(FileTest, MemFileGrowsAndAttaches) {
  CMemFile file;
  file.Seek(3, CFile::begin);
  file.Write("ab", 2);  // the gap reads as zeros
  EXPECT_EQ(file.Bytes(), (std::vector<std::uint8_t>{0, 0, 0, 'a', 'b'}));
  EXPECT_THROW(file.Seek(-1, CFile::begin), CFileException);
  const std::uint8_t fresh[] = {1, 2};
  file.Attach(fresh, sizeof(fresh));
  EXPECT_EQ(file.GetPosition(), 0u);
  std::uint8_t read[4] = {};
  EXPECT_EQ(file.Read(read, 4), 2u);
  EXPECT_EQ(file.Detach(), (std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(file.GetLength(), 0u);
}

TEST_F(FileTest, StdioFileReadsLines) {
  WriteBytes("lines.txt", "\xEF\xBB\xBF" "first\r\nsecond\n\ncaf\xE9\nlast");
  CStdioFile file(PathOf("lines.txt"), CFile::modeRead | CFile::typeText);
  std::vector<CString> lines;
  CString line;
  while (file.ReadString(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<CString>{u"first", u"second", u"", u"café", u"last"}));

  file.SeekToBegin();
  ASSERT_TRUE(file.ReadString(line));
  EXPECT_EQ(file.GetPosition(), 10u);  // mark and first line; read-ahead is not counted
  char next[7] = {};
  EXPECT_EQ(file.Read(next, 6), 6u);
  EXPECT_STREQ(next, "second");
}

TEST_F(FileTest, StdioFileWritesUtf8AsGiven) {
  {
    CStdioFile file(PathOf("out.txt"), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
    file.WriteString(u"é\r\n");
    file.WriteString(u"x\n");
  }
  EXPECT_EQ(ReadBytes("out.txt"), "\xC3\xA9\r\nx\n");
}

TEST_F(FileTest, AtomicSaveReplacesOnlyWhenComplete) {
  WriteBytes("project.bin", "old content");
  chmod((folder_ / "project.bin").c_str(), 0640);
  try {
    pelmaris::core::AtomicFile file(PathOf("project.bin"));
    CArchive archive(&file, CArchive::store);
    archive << CString(u"half");
    archive.Flush();
    throw std::runtime_error("save failed midway");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(ReadBytes("project.bin"), "old content");
  EXPECT_EQ(EntryCount(), 1u);  // no temporary file left behind

  {
    pelmaris::core::AtomicFile file(PathOf("project.bin"));
    EXPECT_EQ(file.GetFilePath(), PathOf("project.bin"));
    file.Write("new", 3);
    EXPECT_EQ(ReadBytes("project.bin"), "old content");  // untouched until the commit
    file.Close();
  }
  EXPECT_EQ(ReadBytes("project.bin"), "new");
  EXPECT_EQ(fs::status(folder_ / "project.bin").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(EntryCount(), 1u);

  {
    pelmaris::core::AtomicFile secret(PathOf("secret.bin"), 0600);
    secret.Write("s", 1);
    secret.Commit();
  }
  EXPECT_EQ(fs::status(folder_ / "secret.bin").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_THROW(pelmaris::core::AtomicFile(PathOf("no/folder/x.bin")), CFileException);
}

}  // namespace
