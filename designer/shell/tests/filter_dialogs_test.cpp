/*
 * Checks the dialogs that build a filter's value: the operator and value edits, the picker of
 * distinct values, the date interval and the fixed or moveable date. Distinct values travel
 * through a file: a fetch starts a script whose output is redirected there, the wait dialog
 * watches the process, and the picker reads the file and hands the selection back to the edits.
 * Nested dialogs are answered in the order they open, so answers are queued in that order. The
 * clock is fixed, which makes every default date predictable.
 */
#include <filesystem>
#include <fstream>
#include <thread>

#include "designer/shell/AddFilterDlg.h"
#include "designer/shell/FilterDateDlg.h"
#include "designer/shell/FilterDistinctValuesDlg.h"
#include "designer/shell/FixedMoveableDateDlg.h"
#include "designer/cube_build/WaitDlg.h"
#include "designer/model/MoveableDate.h"
#include "designer/shell/tests/dialog_test_support.h"
#include "platform/core/clock.h"

namespace {

using pelmaris::core::FixedClock;
using pelmaris::core::ScopedClock;

// Writes each code unit low byte first and without a byte-order mark, so "F" becomes the bytes 46
// 00. The bytes are built by hand so that a test can also append half a unit.
std::string Utf16Le(const std::u16string& text) {
  std::string bytes;
  for (const char16_t ch : text) {
    bytes.push_back(static_cast<char>(ch & 0xFF));
    bytes.push_back(static_cast<char>(ch >> 8));
  }
  return bytes;
}

class FilterDialogTest : public DialogTest {
 protected:
  // Today is 15 March 2024 in these tests, seen as 20240315 wherever a dialog falls back to the
  // current date. clock_ must stay declared before scoped_clock_, which is initialised from it and
  // has to be destroyed first.
  FixedClock clock_ = FixedClock::AtLocal(2024, 3, 15, 10, 30);
  ScopedClock scoped_clock_{clock_};
  TempFolder folder_;
};

TEST_F(FilterDialogTest, OperatorsAndValueKinds) {
  EXPECT_EQ(CAddFilterDlg::GetOperators(kTypeClassNumeric).size(), 10u);
  EXPECT_EQ(CAddFilterDlg::GetOperators(kTypeClassText).size(), 12u);
  // Date fields get no operators here; CFilterDateDlg has its own.
  EXPECT_TRUE(CAddFilterDlg::GetOperators(kTypeClassDate).empty());
  // The kind tells which edit the operator needs: 0 for no value, 1 for a single value, 2 for a
  // list with one value per line.
  const std::pair<CString, int> kinds[] = {{u"", 0},          {u"is null", 0},  {u"is not null", 0}, {u"is one of", 2},
                                           {u"is not one of", 2}, {u"equals", 1}, {u"contains", 1}};
  for (const auto& [op, kind] : kinds) EXPECT_EQ(CAddFilterDlg::GetValueKind(op), kind) << op.ToUtf8();
}

TEST_F(FilterDialogTest, ValueEditsFollowTheOperator) {
  CAddFilterDlg dialog(gender_, &doc_);
  dialog.m_operator = u"is one of";
  // OnInitDialog puts the stored value into the edit that fits the operator, here the list.
  dialog.m_value = u"F\r\nM";
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.m_listValue, u"F\r\nM");
  EXPECT_TRUE(dialog.IsControlVisible(CAddFilterDlg::IDC_LIST_VALUE));
  EXPECT_FALSE(dialog.IsControlVisible(CAddFilterDlg::IDC_SINGLE_VALUE));

  dialog.m_operator = u"equals";
  // Setting m_operator alone changes no control; UpdateValueControls has to follow, as it would
  // after a choice in the combo box.
  dialog.UpdateValueControls();
  EXPECT_TRUE(dialog.IsControlVisible(CAddFilterDlg::IDC_SINGLE_VALUE));
  // The list's text is not carried over to the single edit, and OK takes the value from the edit
  // in use, so the stored value becomes empty.
  EXPECT_EQ(dialog.m_singleValue, u"");
  EXPECT_TRUE(dialog.OnOK());
  EXPECT_EQ(dialog.m_value, u"");

  dialog.m_operator = u"is null";
  dialog.UpdateValueControls();
  EXPECT_TRUE(dialog.IsSingleValueReadOnly());
  EXPECT_FALSE(dialog.IsControlEnabled(CAddFilterDlg::IDC_DISTINCT));
  EXPECT_FALSE(dialog.IsControlEnabled(CAddFilterDlg::IDC_VALUE_LABEL));
  // An operator without a value discards what stands in the edit, so "x" never reaches m_value.
  dialog.m_singleValue = u"x";
  EXPECT_TRUE(dialog.OnOK());
  EXPECT_EQ(dialog.m_value, u"");

  // An operator given by its beginning, searched from the second item on.
  CAddFilterDlg numeric(amount_, &doc_);
  // "is" matches no operator in full and is completed to the first one found that begins with it.
  numeric.m_operator = u"is";
  numeric.OnInitDialog();
  EXPECT_EQ(numeric.m_operator, u"is greater than");
  CAddFilterDlg first(amount_, &doc_);
  first.OnInitDialog();
  EXPECT_EQ(first.m_operator, u"equals");
}

TEST_F(FilterDialogTest, NumericValuesMustBeNumbersAndBlankLinesGo) {
  struct Row {
    CField* field;
    CString op;
    CString typed;
    bool closes;
    CString value;
  };
  // A number may have blanks around it and a decimal comma, and is stored as typed. In a list each
  // line is checked by itself and empty lines are dropped: 1, blank, 2, blank becomes 1 and 2
  // without a closing line break. Text fields skip the number check but lose empty lines in the
  // same way.
  const Row rows[] = {
      {amount_, u"equals", u"12abc", false, u""},
      {amount_, u"equals", u" 1,5 ", true, u" 1,5 "},
      {amount_, u"is one of", u"1\r\n\r\n2\r\n", true, u"1\r\n2"},
      {amount_, u"is one of", u"1\r\nx", false, u""},
      {gender_, u"is one of", u"F\r\nM\r\n", true, u"F\r\nM"},
      {gender_, u"equals", u"abc", true, u"abc"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE((row.op + u" " + row.typed).ToUtf8());
    CAddFilterDlg dialog(row.field, &doc_);
    dialog.m_operator = row.op;
    dialog.OnInitDialog();
    // Both edits get the text, so a row need not know which one its operator uses. This comes
    // after OnInitDialog, which fills the edits from m_value.
    dialog.m_singleValue = dialog.m_listValue = row.typed;
    EXPECT_EQ(dialog.OnOK(), row.closes);
    // Taken for closing rows too, so that a box from one row cannot be counted in the next.
    const auto messages = TakeMessages();
    if (!row.closes) {
      EXPECT_EQ(messages, std::vector<CString>{u"Enter a number."});
      continue;
    }
    EXPECT_EQ(dialog.m_value, row.value);
  }
}

TEST_F(FilterDialogTest, DistinctValuesFileReading) {
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<CString> values;
  };
  // Only text closed by a line end counts as a value, so "x, line end, y" yields x alone and a
  // file without a line end yields nothing. A stray last byte is ignored, while an empty line is a
  // value of its own.
  const Row rows[] = {
      {"sorted", Utf16Le(u"b\r\nA\r\nc\r\n"), {u"A", u"b", u"c"}},
      {"last piece ignored", Utf16Le(u"x\r\ny"), {u"x"}},
      {"empty", "", {}},
      {"odd length", Utf16Le(u"x\r\n") + "z", {u"x"}},
      {"no line end", Utf16Le(u"xyz"), {}},
      {"empty value", Utf16Le(u"\r\nM\r\n"), {u"", u"M"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CString path = folder_.File("values.log");
    WriteBytes(path, row.bytes);
    CFilterDistinctValuesDlg dialog(true, path);
    dialog.OnInitDialog();
    EXPECT_EQ(dialog.GetValues(), row.values);
  }
  // A file that does not exist acts like an empty one: the dialog opens, and OK closes it with an
  // empty result.
  CFilterDistinctValuesDlg missing(false, folder_.File("none.log"));
  missing.OnInitDialog();
  EXPECT_TRUE(missing.GetValues().empty());
  EXPECT_TRUE(missing.OnOK());
  EXPECT_EQ(missing.m_result, u"");

  WriteBytes(folder_.File("values.log"), Utf16Le(u"M\r\nF\r\nX\r\n"));
  CFilterDistinctValuesDlg picker(true, folder_.File("values.log"));
  picker.OnInitDialog();
  // The indices refer to the sorted list F, M, X, so 2 and 0 are X and F. The result follows the
  // list's order, not the order of selection.
  picker.m_selection = {2, 0};
  EXPECT_TRUE(picker.OnOK());
  EXPECT_EQ(picker.m_result, u"F\r\nX");
}

// The fetch as a real script host run of a script the test writes.
auto ScriptFetch(const CString& script, pid_t* started = nullptr) {
  // Captures by copy because the returned function runs after ScriptFetch has ended; the pointer
  // in started must still be valid then.
  return [=](CTarnwickDoc&, CField&, const DistinctValuesRequest& request) {
    // The temporary stream is closed at the end of this statement, so the script is completely
    // written before the host starts.
    std::ofstream(request.script_path.ToUtf8(), std::ios::binary) << script.ToUtf8();
    pelmaris::core::ProcessOptions options;
    // //U makes the host write UTF-16 to its redirected output, the form in which the picker reads
    // its values.
    options.argv = {CString(PELMARIS_BIN_DIR) + u"/cscript", u"//U", u"/nologo", request.script_path};
    options.stdout_file = request.output_path;
    options.stderr_file = request.error_path;
    auto process = std::make_unique<pelmaris::core::Process>();
    process->Start(options);
    if (started) *started = process->GetId();
    return process;
  };
}

TEST_F(FilterDialogTest, DistinctValuesArePickedIntoBothEdits) {
  services_.fetchDistinctValues = ScriptFetch(u"WScript.Echo \"M\"\r\nWScript.Echo \"F\"\r\n");
  CAddFilterDlg dialog(gender_, &doc_);
  dialog.m_operator = u"is one of";
  dialog.OnInitDialog();
  Runner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& wait = static_cast<CWaitDlg&>(logic);
    // Plays the timer by hand until the script has ended, for at most 100 ticks of 50 ms, or five
    // seconds. Answering OK earlier could open the picker on an unfinished file.
    for (int tick = 0; tick < 100 && !wait.HasEnded(); ++tick) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      wait.OnTimer(CWaitDlg::kTimerId);
    }
  });
  Runner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& picker = static_cast<CFilterDistinctValuesDlg&>(logic);
    // "is one of" allows several values, so the picker opens for multiple selection. The script
    // wrote M before F; the picker shows them sorted.
    EXPECT_TRUE(picker.m_multiple);
    EXPECT_EQ(picker.GetValues(), (std::vector<CString>{u"F", u"M"}));
    picker.m_selection = {0, 1};
  });
  dialog.OnDistinctValues();
  EXPECT_EQ(Runner().GetShownDialogs(), (std::vector<UINT>{CWaitDlg::IDD, CFilterDistinctValuesDlg::IDD}));
  // The picked text goes into both edits, so it is there whichever one the operator shows.
  EXPECT_EQ(dialog.m_listValue, u"F\r\nM");
  EXPECT_EQ(dialog.m_singleValue, u"F\r\nM");
}

TEST_F(FilterDialogTest, FailedFetchesShowWhyAndNoPicker) {
  // The host's error instead of an empty picker.
  services_.fetchDistinctValues = ScriptFetch(u"Dim x\r\nx = 1 / 0\r\n");
  CAddFilterDlg dialog(gender_, &doc_);
  dialog.m_operator = u"equals";
  dialog.OnInitDialog();
  // A marker that shows whether a failed or cancelled fetch touches the edit.
  dialog.m_singleValue = u"kept";
  dialog.OnDistinctValues();  // no answer: the wait runs until the host ends
  auto messages = TakeMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].Find(u"Division by zero"), -1) << messages[0].ToUtf8();
  EXPECT_EQ(Runner().GetShownDialogs(), std::vector<UINT>{CWaitDlg::IDD});
  EXPECT_EQ(dialog.m_singleValue, u"kept");

  // No process: no wait at all.
  services_.fetchDistinctValues = [](CTarnwickDoc&, CField&, const DistinctValuesRequest&) {
    return std::unique_ptr<pelmaris::core::Process>();
  };
  // Forgets the wait dialog shown above, so the empty list below proves that this fetch opened
  // none.
  Runner().Clear();
  dialog.OnDistinctValues();
  EXPECT_EQ(TakeMessages(), std::vector<CString>{u"An error has occured."});
  EXPECT_TRUE(Runner().GetShownDialogs().empty());

  // A cancelled wait ends the script.
  pid_t pid = 0;
  // The script sleeps for 20 seconds, far longer than the five seconds of polling below, so it can
  // only be gone in time if the cancel ended it.
  services_.fetchDistinctValues = ScriptFetch(u"WScript.Sleep 20000\r\n", &pid);
  Runner().QueueAnswer(IDCANCEL);
  dialog.OnDistinctValues();
  // Makes sure the fetch really started a process before its entry in /proc is looked up.
  ASSERT_GT(pid, 0);
  bool gone = false;
  for (int tick = 0; tick < 100 && !gone; ++tick) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // An empty line means that the process entry is gone. State Z after the name in brackets is a
    // process that has ended but has not yet been waited for, which counts as ended too.
    gone = line.empty() || line.find(") Z") != std::string::npos;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(gone);
  EXPECT_EQ(Runner().GetShownDialogs(), std::vector<UINT>{CWaitDlg::IDD});
  EXPECT_EQ(dialog.m_singleValue, u"kept");
}

TEST_F(FilterDialogTest, DateCriterionBoundsAndEnabling) {
  // The value holds two bounds of eight characters joined by a hyphen.
  CFilterDateDlg year(u"20240101-20241231");
  EXPECT_EQ(year.m_from, u"20240101");
  EXPECT_EQ(year.m_to, u"20241231");
  // Here the value is empty, one digit short in the second bound, or no interval at all; both
  // bounds then start at today.
  for (const CString& value : {CString(u""), CString(u"20240101-2024123"), CString(u"abc")}) {
    CFilterDateDlg today(value);
    EXPECT_EQ(today.m_from, u"20240315");
    EXPECT_EQ(today.m_to, u"20240315");
  }
  // Codes that cannot be read still open.
  for (const CString& value : {CString(u"abP00001-ZZP00001"), CString(u"EAM0000C-XXXXXXXX")}) {
    // These values have the full eight, one and eight characters, so the bound is kept unchanged
    // even though its code means nothing.
    CFilterDateDlg odd(value);
    EXPECT_EQ(odd.m_from, value.Left(8));
    EXPECT_EQ(odd.m_fromText, FormatMoveableDate(value.Left(8), true));  // what the model makes of it
  }

  struct Row {
    CString op;
    bool lower;
    bool upper;
  };
  // An empty operator behaves like an interval. An open interval disables the side it does not
  // use, and the null tests disable both.
  const Row rows[] = {{u"", true, true},       {u"interval", true, true}, {u"from", true, false},
                      {u"up to", false, true}, {u"is null", false, false}, {u"is not null", false, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.op.ToUtf8());
    CFilterDateDlg dialog(u"");
    // Set before OnInitDialog, which derives the state of the controls from it.
    dialog.m_operator = row.op;
    dialog.OnInitDialog();
    for (const int id : {CFilterDateDlg::IDC_FROM, CFilterDateDlg::IDC_FROM_BUTTON, CFilterDateDlg::IDC_FROM_LABEL}) {
      EXPECT_EQ(dialog.IsControlEnabled(id), row.lower);
    }
    for (const int id : {CFilterDateDlg::IDC_TO, CFilterDateDlg::IDC_TO_BUTTON, CFilterDateDlg::IDC_TO_LABEL}) {
      EXPECT_EQ(dialog.IsControlEnabled(id), row.upper);
    }
  }

  // A bound from the moveable-date dialog; the operator chosen before stays.
  CFilterDateDlg dialog(u"");
  dialog.OnInitDialog();
  dialog.m_operator = u"from";
  Runner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& date = static_cast<CFixedMoveableDateDlg&>(logic);
    date.m_mode = 1;
    date.m_base = 2;
    date.m_unit = 1;
    // Becomes CBM00001: base 2 is the letter C, unit 1 is B, M marks a negative offset, and 00001
    // is its size in five hexadecimal digits.
    date.m_offsetText = u"-1";
  });
  dialog.OnLowerBound();
  EXPECT_EQ(dialog.m_from, u"CBM00001");
  EXPECT_EQ(dialog.m_fromText, FormatMoveableDate(u"CBM00001", true));
  EXPECT_EQ(dialog.m_operator, u"from");
  // Choosing the lower bound leaves the upper one at today.
  EXPECT_EQ(dialog.m_to, u"20240315");
}

TEST_F(FilterDialogTest, MoveableDateCodes) {
  CFixedMoveableDateDlg empty(u"");
  EXPECT_EQ(empty.m_mode, 0);
  EXPECT_EQ(FormatDateYmd(empty.m_date), u"20240315");
  empty.OnInitDialog();
  EXPECT_TRUE(empty.IsControlEnabled(CFixedMoveableDateDlg::IDC_DATE));
  EXPECT_FALSE(empty.IsControlEnabled(CFixedMoveableDateDlg::IDC_BASE));
  EXPECT_TRUE(empty.OnOK());
  EXPECT_EQ(empty.m_code, u"20240315");

  // Reads the code back: E is base 4, A is unit 0, M is minus and hexadecimal 0000C is 12, so the
  // offset is -12.
  CFixedMoveableDateDlg moveable(u"EAM0000C");
  EXPECT_EQ(moveable.m_mode, 1);
  EXPECT_EQ(moveable.m_base, 4);
  EXPECT_EQ(moveable.m_unit, 0);
  EXPECT_EQ(moveable.m_offset, -12);
  EXPECT_EQ(moveable.m_offsetText, u"-12");

  struct Row {
    CString offset;
    CString code;     // empty: refused
    CString message;
  };
  // The offset has to fit five hexadecimal digits: 1000 is 003E8, 1048575 is FFFFF, and 1048576
  // would need a sixth digit and is refused. Zero takes the plus letter P. Blanks around the
  // number are accepted, but trailing letters or an empty text are not.
  const Row rows[] = {
      {u"0", u"AAP00000", u""},           {u"-1000", u"AAM003E8", u""},
      {u"1048575", u"AAPFFFFF", u""},     {u"1048576", u"", u"Invalid date."},
      {u"12abc", u"", u"Enter an integer."}, {u"", u"", u"Enter an integer."},
      {u" 5 ", u"AAP00005", u""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.offset.ToUtf8());
    // Starts from a valid code, so a refused row can show that m_code keeps its old value.
    CFixedMoveableDateDlg dialog(u"AAP00001");
    dialog.m_offsetText = row.offset;
    EXPECT_EQ(dialog.OnOK(), row.message.IsEmpty());
    const auto messages = TakeMessages();
    if (row.message.IsEmpty()) {
      EXPECT_EQ(dialog.m_code, row.code);
    } else {
      EXPECT_EQ(messages, std::vector<CString>{row.message});
      EXPECT_EQ(dialog.m_code, u"AAP00001");
    }
  }
  // Lower-case letters do not form a readable code, so the dialog falls back to a fixed date of
  // today.
  CFixedMoveableDateDlg unreadable(u"abP00001");
  EXPECT_EQ(unreadable.m_mode, 0);
  EXPECT_EQ(FormatDateYmd(unreadable.m_date), u"20240315");
  CFixedMoveableDateDlg fixed(u"19970630");
  EXPECT_EQ(fixed.m_mode, 0);
  EXPECT_EQ(FormatDateYmd(fixed.m_date), u"19970630");
  // Neither fixed (0) nor moveable (1), as if no choice had been made; OK then refuses with a
  // message.
  fixed.m_mode = 2;
  EXPECT_FALSE(fixed.OnOK());
  EXPECT_EQ(TakeMessages(), std::vector<CString>{u"Please select a fixed date or a moveable date"});
}

}  // namespace
