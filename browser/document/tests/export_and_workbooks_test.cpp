// The Excel export script, the workbook list and its script, and the dashboard hand-over record.
#include <gtest/gtest.h>

#include "browser/document/CommandIds.h"
#include "browser/document/RefreshWorkbooksDlg.h"
#include "browser/document/ScriptCommands.h"
#include "browser/document/tests/browser_test_support.h"
#include "platform/core/profile.h"
#include "platform/core/program_folder.h"
#include "platform/core/tests/missing_peer.h"

namespace {

using browser_test::BrowserTest;
using browser_test::PathOf;
using browser_test::ReadBytes;
using pelmaris::core::GetHeadlessModalRunner;

// Adds no shared cube: some tests use a document with nothing opened, and those that need a cube
// build their own.
class ExportTest : public BrowserTest {};

TEST_F(ExportTest, ScriptIsUtf16WithCrLfAndReplacedWhole) {
  CPelmarisReaderDoc doc(services_);
  const auto path = PathOf(doc.GetExportScriptPath());
  EXPECT_EQ(path.parent_path().filename(), "Temp");
  EXPECT_EQ(path.filename().string().substr(0, 7), "export_");
  doc.OpenExportScript();
  doc.WriteExportScriptLine(u"a\u00e9");
  doc.WriteExportScriptLine(u"");
  doc.CloseExportScript();
  // The length is passed because the text contains zero bytes, at which the plain constructor
  // would stop: 2 for the byte order mark, 4 for two characters, 4 for their line end and 4 for
  // the empty line make 14. The literal is split after \xFE because a following "a" would
  // otherwise be read as another hex digit.
  const std::string first(
      "\xFF\xFE"
      "a\0\xE9\0\r\0\n\0\r\0\n\0",
      14);
  EXPECT_EQ(ReadBytes(path), first);
  // A second pass starts the file again; an abandoned one leaves the last complete script.
  doc.OpenExportScript();
  doc.WriteExportScriptLine(u"b");
  doc.CloseExportScript();
  EXPECT_EQ(ReadBytes(path), std::string("\xFF\xFE"
                                         "b\0\r\0\n\0",
                                         8));
  // Left without a close, this pass must not show in the file yet. Lines written so far may reach
  // the final path only in CloseExportScript.
  doc.OpenExportScript();
  doc.WriteExportScriptLine(u"half");
  EXPECT_EQ(ReadBytes(path), std::string("\xFF\xFE"
                                         "b\0\r\0\n\0",
                                         8));
  // Opening again discards the unfinished pass. Had its line been carried over, more than the two
  // bytes of the byte order mark would follow here.
  doc.OpenExportScript();
  doc.CloseExportScript();
  EXPECT_EQ(ReadBytes(path), std::string("\xFF\xFE", 2));
}

TEST_F(ExportTest, ExportRunsTheScriptInTheScriptHost) {
  if (!pelmaris::core::FindSiblingProgram(u"wscript")) PELMARIS_MISSING_PEER("the script host wscript beside the tests");
  browser_test::TempFolder folder;
  CPelmarisReaderDoc doc(services_);
  doc.OnCommand(ID_EXPORT_TO_EXCEL);  // no script yet: nothing happens
  // The script's one visible effect is this file, so reading it back shows that the host really
  // ran the script.
  const auto marker = folder / "ran.txt";
  doc.OpenExportScript();
  doc.WriteExportScriptLine(u"Set fso = CreateObject(\"Scripting.FileSystemObject\")");
  doc.WriteExportScriptLine(u"Set f = fso.CreateTextFile(\"" + CString(marker.string()) + u"\", True)");
  doc.WriteExportScriptLine(u"f.Write \"done\"");
  doc.WriteExportScriptLine(u"f.Close");
  doc.CloseExportScript();
  doc.OnCommand(ID_EXPORT_TO_EXCEL);
  EXPECT_EQ(ReadBytes(marker), "done");  // the command waited for the host
  // The //B switch puts the script host in batch mode, in which it doesn't show script errors or
  // prompts in a window of its own.
  EXPECT_EQ(ExportScriptArguments(u"/t/e.vbs"),
            (std::vector<CString>{pelmaris::core::GetSiblingProgramPath(u"wscript"), u"//B", u"/t/e.vbs"}));
}

TEST_F(ExportTest, HandOverRecord) {
  CPelmarisReaderDoc doc(services_);
  doc.SetPathName(u"/d/a.cub", false);
  doc.SetViewType(3, false);
  doc.m_strLastMdx = u"X";
  const std::vector<std::uint8_t> record = doc.ClipboardReportRecord();
  ASSERT_EQ(record.size(), 38u);
  // The first value, 0x22, is 34: the 38 bytes of the record minus the four of the value itself.
  // The third is the view type. Each string follows as FF FE FF, its length in characters and then
  // UTF-16 text, so the 8 characters of /d/a.cub take 4 + 16 bytes.
  const std::string expected(
      "\x22\0\0\0"
      "\x01\0\0\0"
      "\x03\0\0\0"
      "\xFF\xFE\xFF\x08"
      "/\0d\0/\0a\0.\0c\0u\0b\0"
      "\xFF\xFE\xFF\x01"
      "X\0",
      38);
  EXPECT_EQ(std::string(record.begin(), record.end()), expected);
  doc.m_strLastMdx.Empty();
  // Two bytes fewer, those of the single character X; the string's four-byte header is still
  // written.
  EXPECT_EQ(doc.ClipboardReportRecord().size(), 36u);  // an empty MDX is FF FE FF 00
}

TEST_F(ExportTest, WorkbookListFile) {
  browser_test::TempFolder folder;
  const CString path = CString((folder / "c.cub.wb").string());
  CWorkbookList list;
  // Add returns the new index, or -1 for a path already in the list. Paths are compared without
  // case.
  EXPECT_EQ(list.Add(u"/b.xls", WorkbookAddedTime()), 0);
  EXPECT_EQ(list.Add(u"/B.XLS", WorkbookAddedTime()), -1);
  ASSERT_TRUE(list.Save(path));
  const std::int64_t seconds = WorkbookAddedTime().GetTime();
  // The 24 bytes are a four-byte count, a four-byte string header, 12 bytes for the six characters
  // of /b.xls and four bytes in front of the time. The time itself is appended below.
  std::string expected(
      "\x01\0\0\0"
      "\xFF\xFE\xFF\x06"
      "/\0b\0.\0x\0l\0s\0"
      "\x0A\0\0\x80",
      24);
  // Appends the seconds as eight bytes, lowest first. The shift binds tighter than the mask, so
  // each step moves its byte down and then cuts it out.
  for (int byte = 0; byte < 8; ++byte) expected += static_cast<char>(seconds >> (8 * byte) & 0xFF);
  EXPECT_EQ(ReadBytes(PathOf(path)), expected);
  // Damage: the workbooks before it, and the file is kept by the command.
  CWorkbookList two;
  two.Add(u"/one.xlsx", WorkbookAddedTime());
  two.Add(u"/two.xlsx", WorkbookAddedTime());
  ASSERT_TRUE(two.Save(path));
  const std::string whole = ReadBytes(PathOf(path));
  // Cutting three bytes lands inside the eight-byte time of the second workbook. Load then returns
  // false but keeps /one.xlsx, which was read completely.
  browser_test::WriteBytes(PathOf(path), whole.substr(0, whole.size() - 3));
  CWorkbookList damaged;
  EXPECT_FALSE(damaged.Load(path));
  ASSERT_EQ(damaged.GetCount(), 1);
  EXPECT_EQ(damaged.GetAt(0)->m_strPath, CString(u"/one.xlsx"));
  // The older time form: a 32-bit count of seconds.
  browser_test::WriteBytes(PathOf(path), std::string("\x01\0\0\0"
                                                     "\x01"
                                                     "a"
                                                     "\x10\0\0\0",
                                                     10));
  CWorkbookList old;
  // This form has a path of one-byte characters, with no FF FE FF before it, and its time word
  // 0x10 is taken directly as 16 seconds.
  EXPECT_TRUE(old.Load(path));
  ASSERT_EQ(old.GetCount(), 1);
  EXPECT_EQ(old.GetAt(0)->m_timeAdded.GetTime(), 16);
}

TEST_F(ExportTest, RefreshDialogLogic) {
  CRefreshWorkbooksDlg dialog(services_);
  // Filled before OnInitDialog, as the dialog's items are expected to include what the list
  // already holds.
  dialog.m_WorkbookList.Add(u"/old.xlsx", WorkbookAddedTime());
  dialog.OnInitDialog();
  EXPECT_FALSE(dialog.IsControlEnabled(CRefreshWorkbooksDlg::IDC_REMOVE));
  std::vector<CString> asked_in;
  services_.chooseWorkbooks = [&asked_in](const CString& initial_folder) {
    asked_in.push_back(initial_folder);
    // The first call answers with three paths, one of them a known workbook in other letters;
    // later calls return nothing, as after Cancel.
    return asked_in.size() == 1 ? std::vector<CString>{u"/books/a.xlsx", u"/OLD.xlsx", u"/books/b.xls"}
                                : std::vector<CString>{};
  };
  dialog.OnAdd();
  // /OLD.xlsx is dropped as a duplicate of /old.xlsx. The older entry comes last, so m_Items
  // doesn't follow the order in which paths were added, and an index into it must not be used for
  // m_WorkbookList.
  EXPECT_EQ(dialog.m_Items, (std::vector<CString>{u"/books/a.xlsx", u"/books/b.xls", u"/old.xlsx"}));
  EXPECT_EQ(pelmaris::core::GetProfileString(u"Settings", u"WorkbooksDefaultDirectory"), CString(u"/books/"));
  dialog.OnAdd();  // from the folder added from last; Cancel adds nothing
  EXPECT_EQ(asked_in.back(), CString(u"/books/"));
  EXPECT_EQ(dialog.m_Items.size(), 3u);
  // Selects /books/a.xlsx and /old.xlsx, two entries that are not neighbours. Removing the first
  // shifts the second, so OnRemove has to allow for that, and the same paths must leave
  // m_WorkbookList too.
  dialog.SetSelected(0, true);
  dialog.SetSelected(2, true);
  EXPECT_TRUE(dialog.IsControlEnabled(CRefreshWorkbooksDlg::IDC_REMOVE));
  dialog.OnRemove();
  EXPECT_EQ(dialog.m_Items, (std::vector<CString>{u"/books/b.xls"}));
  ASSERT_EQ(dialog.m_WorkbookList.GetCount(), 1);
  EXPECT_EQ(dialog.m_WorkbookList.GetAt(0)->m_strPath, CString(u"/books/b.xls"));
  const CString host = pelmaris::core::GetSiblingProgramPath(u"wscript");
  // The path stays one argument with its quotes and space unchanged; nothing is escaped at this
  // point. The flag selects quick2 or full.
  EXPECT_EQ(RefreshWorkbookArguments(u"/t/o.vbs", true, u"/w \"q\".xlsx"),
            (std::vector<CString>{host, u"//B", u"/t/o.vbs", u"quick2", u"/w \"q\".xlsx"}));
  EXPECT_EQ(RefreshWorkbookArguments(u"/t/o.vbs", false, u"/w.xlsx"),
            (std::vector<CString>{host, u"//B", u"/t/o.vbs", u"full", u"/w.xlsx"}));
  // No //B here, unlike the refresh arguments above.
  EXPECT_EQ(OpenCubeArguments(u"/t/o.vbs", u"/c.cub"), (std::vector<CString>{host, u"/t/o.vbs", u"cube", u"/c.cub"}));
}

TEST_F(ExportTest, RefreshCommandKeepsTheListAndADamagedOne) {
  browser_test::TempFolder folder;
  const CString cube = browser_test::BuildSalesCube(folder);
  auto doc = OpenDocument(cube);
  // Escape still keeps what was added.
  GetHeadlessModalRunner().QueueAnswer(
      IDCANCEL, [](CDialogLogic& logic) { static_cast<CRefreshWorkbooksDlg&>(logic).AddPaths({u"/x/one.xlsx"}); });
  // The queued answer adds a path and then closes the dialog with IDCANCEL, so the list must be
  // saved whatever the dialog returns.
  doc->OnCommand(ID_REFRESH_WORKBOOKS);
  CWorkbookList saved;
  ASSERT_TRUE(saved.Load(doc->GetWorkbookListPath()));
  ASSERT_EQ(saved.GetCount(), 1);
  // A damaged list is shown but not written over.
  const std::string damaged(
      "\x02\0\0\0"
      "\x01"
      "a"
      "\x0A\0\0\x80\0\0",
      12);
  // The bytes announce two workbooks but end after two of the first one's eight time bytes. No
  // entry is complete, so the dialog shows none, and saving that empty list would destroy the
  // file.
  browser_test::WriteBytes(PathOf(doc->GetWorkbookListPath()), damaged);
  std::vector<CString> shown;
  GetHeadlessModalRunner().QueueAnswer(
      IDCANCEL, [&shown](CDialogLogic& logic) { shown = static_cast<CRefreshWorkbooksDlg&>(logic).m_Items; });
  doc->OnCommand(ID_REFRESH_WORKBOOKS);
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(ReadBytes(PathOf(doc->GetWorkbookListPath())), damaged);
}

// The host runs without a display: when the workbook script fails, its error reaches the user
// through the browser.
TEST_F(ExportTest, OpenCubeInNewWorkbookShowsTheScriptError) {
  if (!pelmaris::core::FindSiblingProgram(u"wscript")) PELMARIS_MISSING_PEER("the script host wscript beside the tests");
  browser_test::TempFolder folder;
  // The name mixes a space, a non-ASCII letter, a percent sign, a bracket and a character that
  // needs two UTF-16 units, all of which have to survive the way to the script.
  const CString cube = browser_test::BuildSalesCube(folder, "Sales \u00d8 % ] \U0001F600.cub");
  auto doc = OpenDocument(cube);
  // Overwritten only after opening: the document must have a cube for the command to be enabled,
  // while the script must then meet a file it can't use.
  browser_test::WriteBytes(PathOf(cube), "not a cube");  // rebuilt badly since it was opened
  doc->OnCommand(ID_OPEN_CUBE_IN_NEW_WORKBOOK);
  ASSERT_EQ(ui().GetMessages().size(), 1u);
  const CString shown = ui().GetMessages().front().text;
  EXPECT_NE(shown.Find(u"opencube.vbs"), -1) << shown.ToUtf8();
  // The style also holds the button bits, so the mask leaves just the icon to compare.
  EXPECT_EQ(ui().GetMessages().front().style & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
}

TEST_F(ExportTest, WorkbookScriptIsWrittenOncePerRun) {
  CPelmarisReaderDoc doc(services_);
  const CString path = doc.GetOpenCubeScriptPath();
  EXPECT_EQ(PathOf(path).filename(), "opencube.vbs");
  const std::string script = ReadBytes(PathOf(path));
  EXPECT_NE(script.find("CreateObject(\"excel.application\")\r\n"), std::string::npos);
  // The first line feed must sit directly after the first carriage return of a pair. A bare line
  // feed before it would make the two positions differ.
  EXPECT_EQ(script.find('\n'), script.find("\r\n") + 1);
  EXPECT_EQ(script.substr(script.size() - 2), "\r\n");
  // Altered on purpose: if the second call wrote the script again, this text would be gone.
  browser_test::WriteBytes(PathOf(path), "changed");
  EXPECT_EQ(doc.GetOpenCubeScriptPath(), path);
  EXPECT_EQ(ReadBytes(PathOf(path)), "changed");  // reused within the run
  // A new document object counts as a new run. It writes the script again on first use and so
  // replaces the altered text.
  CPelmarisReaderDoc next_run(services_);
  next_run.GetOpenCubeScriptPath();
  EXPECT_EQ(ReadBytes(PathOf(path)), script);
}

}  // namespace
