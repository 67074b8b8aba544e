/*
 * Evaluates date, script and registry variables and checks their text, their error messages and
 * the map a document builds from them. Date tests fix the clock first, because the result depends
 * on the current time. Script and registry tests share a fixture that points the engine at the
 * built cscript host and empties the message list, so each test can count the messages it caused.
 * A failed evaluation is seen in two places, the message list and the variable's own m_strError.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "dashboard/engine/DashboardDoc.h"
#include "platform/core/program_folder.h"
#include "dashboard/engine/Variable.h"
#include "dashboard/engine/tests/engine_test_support.h"
#include "platform/core/clock.h"
#include "platform/core/registry.h"
#include "platform/core/ui_services.h"
#include "platform/core/tests/missing_peer.h"
#include "platform/core/tests/message_texts.h"

namespace {

// The default format includes the time, so a test can see whether 10:30 was kept or reset to
// midnight.
CString Date(const char16_t* reference, const char16_t* unit, int offset, const char16_t* format = u"%Y-%m-%d %H:%M") {
  return EvaluateDateVariable(reference, unit, offset, format);
}

}  // namespace

TEST(DateVariables, ReferenceDatesAndOffsets) {
  struct Case {
    int year, month, day;
    const char16_t* reference;
    const char16_t* unit;
    int offset;
    const char16_t* expected;
  };
  // The reference date is found first and the offset added after it: 15 January 2024 gives 31
  // January, and one month more is cut to 29 February. Month and year offsets set the time to
  // midnight, even with offset 0, while Days or no unit leave it alone. A first day is at midnight
  // already, but a last day keeps 10:30. On a Monday, "Last Monday" is that same day. Reference
  // names are case-sensitive: "today" is unknown and gives the zero date, 30 December 1899.
  // Results outside the years 100 to 9999 read "Invalid DateTime".
  const Case cases[] = {
      {2024, 1, 15, u"Last day of month", u"Months", 1, u"2024-02-29 00:00"},
      {2023, 1, 15, u"Last day of month", u"Months", 1, u"2023-02-28 00:00"},
      {2024, 3, 15, u"First day of month", u"Days", -1, u"2024-02-29 00:00"},
      {2012, 2, 29, u"Today", u"Years", -1, u"2011-02-28 00:00"},
      {2024, 3, 31, u"Today", u"Months", 0, u"2024-03-31 00:00"},
      {2024, 1, 31, u"Today", u"Months", 1, u"2024-02-29 00:00"},
      {2024, 12, 15, u"Today", u"Months", 2, u"2025-02-15 00:00"},
      {2024, 1, 15, u"Today", u"Months", -2, u"2023-11-15 00:00"},
      {2024, 3, 13, u"Last Monday", u"", 0, u"2024-03-11 10:30"},
      {2024, 3, 11, u"Last Monday", u"Days", 0, u"2024-03-11 10:30"},
      {2024, 3, 13, u"Today", u"Days", 1, u"2024-03-14 10:30"},
      {2024, 3, 13, u"Last day of month", u"", 0, u"2024-03-31 10:30"},
      {2024, 3, 13, u"First day of year", u"", 0, u"2024-01-01 00:00"},
      {2024, 3, 13, u"Last day of year", u"Months", -1, u"2024-11-30 00:00"},
      {2024, 3, 13, u"today", u"", 0, u"1899-12-30 00:00"},
      {2024, 3, 13, u"Today", u"Years", 8000, u"Invalid DateTime"},
      {2024, 3, 13, u"Today", u"Days", -800000, u"Invalid DateTime"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(CString(test.reference).ToUtf8() + " " + CString(test.unit).ToUtf8() + " " + std::to_string(test.offset));
    const auto clock = pelmaris::core::FixedClock::AtLocal(test.year, test.month, test.day, 10, 30);
    // The clock is replaced only for this pass of the loop.
    pelmaris::core::ScopedClock scoped(clock);
    EXPECT_EQ(Date(test.reference, test.unit, test.offset), CString(test.expected));
  }
  const auto clock = pelmaris::core::FixedClock::AtLocal(2010, 3, 31);
  pelmaris::core::ScopedClock scoped(clock);
  EXPECT_EQ(Date(u"Today", u"Days", 0, u"%Y-%m-%d"), CString(u"2010-03-31"));
  // A format whose result is 300 characters long yields empty text and not a shortened one.
  EXPECT_EQ(Date(u"Today", u"Days", 0, CString(u'x', 300)), CString());
}

class ScriptVariables : public testing::Test {
 protected:
  void SetUp() override {
    // Set before the check below, which asks for the path again to see whether the host was built.
    pelmaris::core::SetScriptHostPath(CString(PELMARIS_BIN_DIR) + u"/cscript");
    if (!std::filesystem::exists(pelmaris::core::GetScriptHostPath().ToUtf8())) PELMARIS_MISSING_PEER("the script host cscript");
    pelmaris::core::GetHeadlessUiServices().ClearMessages();
  }
  // The path is shared by the whole process, so it is reset here to keep later tests from
  // inheriting it.
  void TearDown() override { pelmaris::core::SetScriptHostPath(u""); }

  // Uses a new variable each time, so no value or error carries over between calls; failures show
  // up in the message list.
  static CString Evaluate(int kind, const CString& code, const CString& path = {}) {
    CVariable variable;
    variable.m_nKind = kind;
    variable.m_strCode = code;
    variable.m_strRegistryPath = path;
    variable.Evaluate();
    return variable.m_strValue;
  }
  std::vector<CString> Messages() const {
    return pelmaris::testing::MessageTexts(pelmaris::core::GetHeadlessUiServices());
  }
  // A folder that was never created counts as empty too.
  bool TempFolderIsEmpty() const {
    const auto folder = home.Path() / "data/Pelmaris/Temp";
    return !std::filesystem::exists(folder) || std::filesystem::is_empty(folder);
  }

  TempHome home;
};

TEST_F(ScriptVariables, ScriptsPrintTheirValue) {
  EXPECT_EQ(Evaluate(kVariableScript, u"value = 42"), CString(u"42\r\n"));
  // Code that never sets value still prints the line break, so the result is not quite empty.
  EXPECT_EQ(Evaluate(kVariableScript, u"x = 1"), CString(u"\r\n"));
  EXPECT_EQ(Evaluate(kVariableScript, u"value = \"Größe\""), CString(u"Größe\r\n"));
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(TempFolderIsEmpty());
}

TEST_F(ScriptVariables, ScriptErrorsReachTheUserAndKeepWhatWasPrinted) {
  // The first line's output is kept although the second fails; value itself is never printed.
  const CString value = Evaluate(kVariableScript, u"WScript.Echo \"before\"\r\nvalue = 1 / 0");
  EXPECT_EQ(value, CString(u"before\r\n"));
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].Find(u"Division by zero"), -1) << messages[0].ToUtf8();
  EXPECT_TRUE(TempFolderIsEmpty());
}

TEST_F(ScriptVariables, ScriptErrorsNameTheVariableAndItsLineNotATemporaryFile) {
  CVariable variable;
  variable.m_strName = u"Ø \"sales\" 100%";
  variable.m_strCode = u"x = 1\r\nvalue = 1 / 0";
  variable.Evaluate();
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  const std::string text = messages[0].ToUtf8();
  EXPECT_EQ(text.rfind("Variable \"Ø \"sales\" 100%\", line 2, column 1: ", 0), 0u) << text;
  EXPECT_NE(text.find("Division by zero"), std::string::npos) << text;
  EXPECT_EQ(text.find(".vbs"), std::string::npos) << text;
}

// The failure stays with the variable until its next evaluation: publishing asks for it.
TEST_F(ScriptVariables, AFailedEvaluationKeepsItsErrorUntilTheNextOne) {
  // m_nKind keeps its initial value, under which m_strCode runs as a script.
  CVariable variable;
  variable.m_strName = u"bad";
  variable.m_strCode = u"value = 1/0";
  variable.Evaluate();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(variable.m_strError, Messages()[0]);
  variable.m_strCode = u"value = 1";
  // A successful run has to clear the error left by the failed one.
  variable.Evaluate();
  EXPECT_TRUE(variable.m_strError.IsEmpty()) << variable.m_strError.ToUtf8();

  variable.m_nKind = kVariableRegistry;  // a value that is not there fails too
  variable.m_strRegistryPath = u"HKCU\\Software\\Pelmaris\\Missing";
  variable.Evaluate();
  EXPECT_FALSE(variable.m_strError.IsEmpty());
  // No such file exists, so the failure now lies in starting the host and not in the script;
  // TearDown resets the path.
  pelmaris::core::SetScriptHostPath(home.File("no such host"));
  variable.m_nKind = kVariableScript;
  variable.Evaluate();
  EXPECT_EQ(variable.m_strError, CString(u"Variable \"bad\": the script could not be run"));
}

TEST_F(ScriptVariables, RegistryVariablesReadTheEmulatedRegistry) {
  {
    // The writer lives only in this block and is gone before the variable is evaluated.
    pelmaris::core::Registry registry(pelmaris::core::Registry::DefaultUserFile(), "/nonexistent");
    registry.SetValue(u"Software\\Pelmaris\\Test", u"Folder",
                      pelmaris::core::RegistryValue::String(u"C:\\data \"quoted\""));
  }
  // The quotes inside the value survive, and two line breaks follow it where a script variable has
  // one.
  EXPECT_EQ(Evaluate(kVariableRegistry, {}, u"HKCU\\Software\\Pelmaris\\Test\\Folder"),
            CString(u"C:\\data \"quoted\"\r\n\r\n"));
  EXPECT_TRUE(Messages().empty());
  // A path holding quotes and script text ends like a missing value, with an empty result and one
  // message.
  EXPECT_EQ(Evaluate(kVariableRegistry, {}, u"HKCU\\Software\\Pelmaris\\Test\\Missing\" & CreateObject(\"x"), CString());
  EXPECT_EQ(Messages().size(), 1u);
}

TEST_F(ScriptVariables, TheLaterOfTwoEqualNamesWins) {
  CDashboardDoc doc;
  doc.DeleteContents();
  doc.SetTitle(u"Sales.dashboard");
  auto date = std::make_unique<CVariable>();
  date->m_strName = u"x";
  date->m_nKind = kVariableDate;
  date->m_strReferenceDate = u"Today";
  date->m_strDateFormat = u"%Y";
  doc.m_arrVariables.Add(std::move(date));
  auto code = std::make_unique<CVariable>();
  code->m_strName = u"x";
  code->m_strCode = u"value = \"code\"";
  doc.m_arrVariables.Add(std::move(code));
  VariableMap variables;
  doc.BuildVariableMap(variables);
  // Two variables named x share one entry, and the second entry is projectname, taken from the
  // title without its ending.
  ASSERT_EQ(variables.GetCount(), 2);
  EXPECT_EQ(*variables.Find(u"x"), CString(u"code\r\n"));
  EXPECT_EQ(*variables.Find(u"projectname"), CString(u"Sales"));
}

TEST(DateVariables, OffsetsAtTheEndsOfTheIntRangeGiveTheInvalidDate) {
  TempHome home;
  const auto clock = pelmaris::core::FixedClock::AtLocal(2024, 3, 13, 10, 30);
  pelmaris::core::ScopedClock scoped(clock);
  CDashboardDoc doc;
  ASSERT_TRUE(OpenDocumentForTask(doc, ENGINE_TEST_DIR "/fixtures/date_offset_overflow.dashboard"));
  VariableMap variables;
  doc.BuildVariableMap(variables);
  for (const char16_t* name : {u"ahead_months", u"back_months", u"ahead_years", u"back_years"}) {
    SCOPED_TRACE(CString(name).ToUtf8());
    // Checked first because the next line dereferences the result.
    ASSERT_NE(variables.Find(name), nullptr);
    EXPECT_EQ(*variables.Find(name), CString(u"Invalid DateTime"));
  }
  EXPECT_EQ(Date(u"Today", u"Days", 2147483647), CString(u"Invalid DateTime"));
  // Written as a subtraction because 2147483648 does not fit an int, so its negation would not be
  // an int literal.
  EXPECT_EQ(Date(u"Today", u"Days", -2147483647 - 1), CString(u"Invalid DateTime"));
}
