/*
 * Checks the on-disk form of a task list, and the small text and argument rules around it. The
 * file tests share a fixture that gives each test its own temporary folder and one path in it, so
 * a save, a raw write and a load all meet at the same file. Expected bytes are spelled by hand
 * through a chained builder rather than taken from the saver, so an error made alike in saving and
 * loading still shows. The trigger, splitting and dispatch tests need no file and run through
 * tables of input and expected result.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "platform/core/locale.h"
#include "task/CCopyReportAction.h"
#include "task/CPublishFTPAction.h"
#include "task/CSendByEmailAction.h"
#include "task/CSplitArrayPipe.h"
#include "task/CTaskActions.h"
#include "task/CTaskTrigger.h"
#include "task/TaskDispatch.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// An independent spelling of the archive format: little-endian int32, strings as FF FE FF,
// a one-byte length and UTF-16 code units.
struct Golden {
  // The header: a four-byte magic, then version 10 as a little-endian int32. Byte 4 is therefore
  // the low byte of the version, which later tests overwrite to get versions 9 and 11.
  Bytes bytes{0x9A, 0x34, 0x8B, 0x3F, 0x0A, 0, 0, 0};
  Golden& I32(std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(v >> shift));
    return *this;
  }
  Golden& Byte(std::uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  // The length counts UTF-16 units, not bytes, and is cast to one byte, so this fits only short
  // strings. u"S" becomes FF FE FF 01 53 00, and an empty string is the four bytes FF FE FF 00.
  Golden& Str(const std::u16string& s) {
    bytes.insert(bytes.end(), {0xFF, 0xFE, 0xFF, static_cast<std::uint8_t>(s.size())});
    for (char16_t ch : s) {
      bytes.push_back(static_cast<std::uint8_t>(ch));
      bytes.push_back(static_cast<std::uint8_t>(ch >> 8));
    }
    return *this;
  }
};

class TaskFileTest : public testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/pmtaskfile.XXXXXX";
    // mkdtemp fills in the X characters inside templ itself, so the array must be writable; the
    // string keeps a copy after templ is gone.
    folder_ = ::mkdtemp(templ);
    path_ = folder_ + "/Weekly.task";
  }
  void TearDown() override { std::system(("rm -rf " + folder_).c_str()); }
  // Leaves the file at path_, so a test can load or stat what was just saved.
  Bytes Saved(const CTaskActions& actions) {
    SaveTaskFile(CString(path_), actions);
    std::ifstream in(path_, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  // Truncation matters when a test writes twice: Write({}) must leave zero bytes, not the earlier
  // content.
  void Write(const Bytes& bytes) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string folder_;
  std::string path_;
};

TEST_F(TaskFileTest, EmptyListIsTwelveBytesAndPrivate) {
  CTaskActions actions;
  EXPECT_EQ(Saved(actions), (Bytes{0x9A, 0x34, 0x8B, 0x3F, 0x0A, 0, 0, 0, 0, 0, 0, 0}));
  struct stat st{};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  // The mask drops the file type bits. A task can hold a mail password, so only the owner may read
  // or write the file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(TaskFileTest, GoldenBytesPerActionTypeAndRoundTrip) {
  CTaskActions actions;
  auto build = std::make_unique<CTaskAction>(TASK_ACTION_BUILD);
  build->target = u"/p/s.tarnwick";
  actions.Add(std::move(build));
  auto books = std::make_unique<CTaskAction>(TASK_ACTION_WORKBOOKS);
  books->target = u"a.xlsx|b.xls";
  actions.Add(std::move(books));
  auto command = std::make_unique<CTaskAction>(TASK_ACTION_COMMAND);
  command->target = u"exit 3";
  actions.Add(std::move(command));
  auto mail = std::make_unique<CSendByEmailAction>();
  mail->target = u"d";
  mail->blogger = 1;
  mail->subject = u"S";
  mail->to = u"t";
  mail->sendMethod = 2;
  mail->password = u"pw";
  mail->ssl = 1;
  actions.Add(std::move(mail));
  auto ftp = std::make_unique<CPublishFTPAction>();
  ftp->target = u"d";
  ftp->server = u"h";
  ftp->port = u"21";
  ftp->destFile = u"x";
  ftp->uploadDependencies = 1;
  actions.Add(std::move(ftp));
  auto copy = std::make_unique<CCopyReportAction>();
  copy->target = u"d";
  copy->destFile = u"o.htm";
  copy->copyDependenciesToo = 1;
  actions.Add(std::move(copy));

  Golden golden;
  golden.I32(6);
  golden.I32(1).Str(u"/p/s.tarnwick");
  golden.I32(2).Str(u"a.xlsx|b.xls");
  golden.I32(3).Str(u"exit 3");
  // After the type and target come the mail fields. The blogger flag takes one byte, while the
  // send method and ssl take four, and unset strings still occupy their place as empty ones. A
  // changed order or width would shift everything behind it.
  golden.I32(5).Str(u"d").Byte(1).Str(u"S").Str(u"").Str(u"").Str(u"t").I32(2).Str(u"").Str(u"").Str(u"pw").Str(u"").I32(1).I32(0);
  // The port is stored as text, unlike the numeric flags around it.
  golden.I32(6).Str(u"d").Str(u"h").Str(u"").Str(u"").Str(u"21").I32(0).Str(u"x").I32(1);
  golden.I32(7).Str(u"d").Str(u"o.htm").I32(1);
  ASSERT_EQ(Saved(actions), golden.bytes);

  CTaskActions loaded;
  LoadTaskFile(CString(path_), loaded);
  ASSERT_EQ(loaded.GetSize(), 6);
  const char16_t* names[] = {u"Build cube", u"Refresh Excel workbooks", u"Execute a command",
                             u"Publish Dashboard To Blogger", u"Publish Dashboard to FTP site", u"Copy Dashboard to Folder"};
  for (int action_idx = 0; action_idx < 6; ++action_idx) EXPECT_EQ(loaded[action_idx]->GetName(), names[action_idx]);
  // The cast succeeds only if the loader picked the mail class from type number 5.
  EXPECT_EQ(dynamic_cast<CSendByEmailAction*>(loaded[3])->password, u"pw");
  // Saving the loaded list again covers the fields that are not compared one by one.
  EXPECT_EQ(Saved(loaded), golden.bytes);
}

TEST_F(TaskFileTest, OldVersionsAndUnknownTypesLoad) {
  Golden golden;
  golden.bytes[4] = 9;
  // Types without a class of their own are read as a type and one string. Reading more or less for
  // type 4 would misplace the start of the second action, which the check on u"x" would reveal.
  golden.I32(2).I32(4).Str(u"four").I32(99).Str(u"x");
  Write(golden.bytes);
  CTaskActions loaded;
  LoadTaskFile(CString(path_), loaded);
  ASSERT_EQ(loaded.GetSize(), 2);
  EXPECT_EQ(loaded[0]->type, 4);
  EXPECT_EQ(loaded[0]->GetName(), u"unknown");
  EXPECT_EQ(loaded[1]->target, u"x");
  Write({});
  // The list still holds two actions here, so a size of 0 also shows that loading replaces the
  // content instead of appending.
  LoadTaskFile(CString(path_), loaded);
  EXPECT_EQ(loaded.GetSize(), 0);  // a zero-length file is an empty task
}

TEST_F(TaskFileTest, DamagedFilesFailAndLeaveTheListAlone) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char16_t* message_start;  // nullptr: any archive error
  };
  // Starts each case from a valid header, so only the damage made by the callback differs.
  auto with = [](auto&& build) {
    Golden golden;
    build(golden);
    return golden.bytes;
  };
  // The cut case drops 3 of the 12 bytes of u"exit 1", leaving 9 where the length promises six
  // units. The messages are compared up to the slash that begins the path, since the folder name
  // is random.
  const Case cases[] = {
      {"wrong magic", {1, 2, 3, 4, 10, 0, 0, 0, 0, 0, 0, 0}, u"This file is not a valid Pelmaris task file.\r\n\r\n/"},
      {"version 11", with([](Golden& g) { g.bytes[4] = 11; g.I32(0); }),
       u"Sorry, this task file is not supported in this release. Please upgrade to the newest version of Pelmaris.\r\n\r\n/"},
      {"cut inside a string", with([](Golden& g) { g.I32(1).I32(3).Str(u"exit 1"); g.bytes.resize(g.bytes.size() - 3); }), nullptr},
      {"huge count", with([](Golden& g) { g.I32(0x7FFFFFFF).I32(3).Str(u"x"); }), nullptr},
      {"negative count", with([](Golden& g) { g.I32(0xFFFFFFFF); }), nullptr},
      {"string length FFFFFFFF",
       with([](Golden& g) { g.I32(1).I32(3); g.bytes.insert(g.bytes.end(), {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}); }),
       nullptr},
      {"header cut short", {0x9A, 0x34, 0x8B}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(c.bytes);
    CTaskActions actions;
    // One action is present beforehand, so the size check after the failure catches both a cleared
    // list and a partly loaded one.
    actions.Add(std::make_unique<CTaskAction>(TASK_ACTION_COMMAND));
    try {
      LoadTaskFile(CString(path_), actions);
      ADD_FAILURE() << "loaded";
    } catch (const CException& e) {
      if (c.message_start) {
        EXPECT_EQ(e.GetErrorMessage().Left(CString(c.message_start).GetLength()), c.message_start);
      }
    }
    EXPECT_EQ(actions.GetSize(), 1);
  }
  // The temporary list lives until the call ends, and dereferencing it gives the lvalue that a
  // non-const reference needs.
  EXPECT_THROW(LoadTaskFile(CString(folder_ + "/missing.task"), *std::make_unique<CTaskActions>()), CFileException);
}

TEST(CTaskTrigger, NamesAndDescriptions) {
  struct Case {
    int kind;
    int hour, minute;
    std::uint32_t days;
    const char16_t* type_name;
    const char16_t* description;
  };
  // Bit 0 is Sunday in the weekly mask and day 1 in the monthly one: 0x2 | 0x20 sets bits 1 and 5,
  // Monday and Friday, while 0x4000 is bit 14, day 15. No days leaves the text ending in "every ",
  // and kind 0 has no description even with a time set.
  const Case cases[] = {
      {1, 7, 5, 0, u"Daily", u"at 7:05:00 AM"},
      {2, 18, 30, 0x2 | 0x20, u"Weekly", u"at 6:30:00 PM every Monday, Friday"},
      {2, 0, 0, 0x41, u"Weekly", u"at 12:00:00 AM every Sunday, Saturday"},
      {2, 9, 0, 0, u"Weekly", u"at 9:00:00 AM every "},
      {3, 6, 0, 0x1 | 0x4000, u"Monthly", u"at 6:00:00 AM every 1, 15"},
      {3, 6, 0, 0x40000000, u"Monthly", u"at 6:00:00 AM every 31"},
      {0, 6, 0, 0, u"Other", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    CTaskTrigger trigger(c.kind);
    EXPECT_EQ(trigger.m_trigger.cbTriggerSize, 48);
    trigger.m_trigger.wStartHour = static_cast<std::uint16_t>(c.hour);
    trigger.m_trigger.wStartMinute = static_cast<std::uint16_t>(c.minute);
    if (c.kind == 2) trigger.m_trigger.Type.Weekly.rgfDaysOfTheWeek = static_cast<std::uint16_t>(c.days);
    if (c.kind == 3) trigger.m_trigger.Type.MonthlyDate.rgfDays = c.days;
    EXPECT_EQ(trigger.GetTypeName(), c.type_name);
    EXPECT_EQ(trigger.GetDescription(), c.description);
  }
  // Twelve set bits: a new monthly trigger covers all months until told otherwise.
  EXPECT_EQ(CTaskTrigger(3).m_trigger.Type.MonthlyDate.rgfMonths, 0xFFF);
  EXPECT_EQ(CTaskTrigger(1).m_trigger.Type.Daily.DaysInterval, 1);
  // The start time follows the user's clock, as the next run time does.
  pelmaris::core::Locale european;
  european.time_format = u"HH:mm:ss";
  // Declared after the table loop, whose expected texts use the 12-hour form.
  const pelmaris::core::ScopedLocale scoped(european);
  CTaskTrigger weekly(2);
  weekly.m_trigger.wStartHour = 23;
  weekly.m_trigger.wStartMinute = 45;
  weekly.m_trigger.Type.Weekly.rgfDaysOfTheWeek = 0x2;
  EXPECT_EQ(weekly.GetDescription(), u"at 23:45:00 every Monday");
}

TEST(CSplitArrayPipe, Table) {
  struct Case {
    const char16_t* text;
    std::vector<CString> parts;
  };
  // Parts are trimmed and blank ones dropped, but inner spaces stay. The first row splits into "
  // a.xlsx ", " ", "b.xls" and "", of which two survive.
  const Case cases[] = {
      {u" a.xlsx | |b.xls|", {u"a.xlsx", u"b.xls"}},
      {u"", {}},
      {u"|", {}},
      {u"   ", {}},
      {u"x", {u"x"}},
      {u" /w/my book.xlsx |", {u"/w/my book.xlsx"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(CString(c.text).ToUtf8());
    CSplitArrayPipe split(c.text);
    std::vector<CString> parts;
    for (int part_idx = 0; part_idx < split.GetSize(); ++part_idx) parts.push_back(split[part_idx]);
    EXPECT_EQ(parts, c.parts);
  }
}

TEST(DispatchArguments, Table) {
  struct Case {
    std::vector<CString> args;
    TaskJob job;
  };
  // Extensions match in any case but need a name before them, and a dot in a folder name does not
  // count. A file must be the sole argument, so a path split at a space does nothing; /schedtasks
  // accepts at most one more.
  const Case cases[] = {
      {{}, TaskJob::ShowTaskList},
      {{u"a.task"}, TaskJob::RunTaskFile},
      {{u"/x/Weekly.TASK"}, TaskJob::RunTaskFile},
      {{u"x.CreateTask"}, TaskJob::ImportCreateTaskFile},
      {{u".task"}, TaskJob::Nothing},
      {{u"dir.two/Weekly"}, TaskJob::Nothing},
      {{u"my", u"file.task"}, TaskJob::Nothing},
      {{u"a.txt"}, TaskJob::Nothing},
      {{u"noextension"}, TaskJob::Nothing},
      {{u"/schedtasks"}, TaskJob::ShowScheduledTasks},
      {{u"/schedtasks", u"Pelmaris - sales"}, TaskJob::ShowScheduledTasks},
      {{u"/schedtasks", u"x", u"y"}, TaskJob::Nothing},
  };
  for (const Case& c : cases) {
    // front() on an empty vector is undefined, so the row without arguments gets a fixed label.
    SCOPED_TRACE(c.args.empty() ? std::string("none") : c.args.front().ToUtf8());
    EXPECT_EQ(DispatchArguments(c.args), c.job);
  }
}

}  // namespace
