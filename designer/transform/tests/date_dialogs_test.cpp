// The convert-to-date dialog: the locale's month names, tokens over the selection, and the
// month names dialog.
#include "designer/transform/ConvertToDateDlg.h"
#include "designer/transform/MonthNamesDlg.h"
#include "designer/transform/TransformIds.h"
#include "designer/transform/tests/transform_test_support.h"
#include "platform/core/locale.h"
#include "platform/core/tests/compiled_locales.h"
#include "platform/core/tests/missing_peer.h"

using DateDialogsTest = TransformTest;

TEST_F(DateDialogsTest, MonthNamesComeFromTheLocale) {
  // Only the month names differ from the Posix settings, so the expected text can come from
  // nowhere else.
  pelmaris::core::Locale russian = pelmaris::core::Locale::Posix();
  russian.month_names = {u"январь", u"февраль", u"март",     u"апрель",  u"май",    u"июнь",
                         u"июль",   u"август",  u"сентябрь", u"октябрь", u"ноябрь", u"декабрь"};
  // The scope must be in place before the dialog is constructed, because the names are expected
  // right after construction with no further call.
  pelmaris::core::ScopedLocale scope(russian);
  CConvertToDateDlg dialog;
  EXPECT_EQ(dialog.m_strMonthNames, u"январь;февраль;март;апрель;май;июнь;июль;август;сентябрь;октябрь;ноябрь;декабрь");
}

// A month-name list names each month as it stands alone, not as a date declines it.
TEST_F(DateDialogsTest, MonthNamesOfTheUsersLocaleStandAlone) {
  struct Case {
    const char* language;
    CString names;
  };
  // Polish and Czech show the difference: the list must hold "leden", while a Czech date would
  // write "ledna".
  const Case cases[] = {
      {"pl_PL", u"stycze\u0144;luty;marzec;kwiecie\u0144;maj;czerwiec;lipiec;sierpie\u0144;wrzesie\u0144;pa\u017adziernik;"
                u"listopad;grudzie\u0144"},
      {"cs_CZ", u"leden;\u00fanor;b\u0159ezen;duben;kv\u011bten;\u010derven;\u010dervenec;srpen;z\u00e1\u0159\u00ed;\u0159\u00edjen;"
                u"listopad;prosinec"},
      {"de_DE", u"Januar;Februar;M\u00e4rz;April;Mai;Juni;Juli;August;September;Oktober;November;Dezember"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    const auto settings = pelmaris::testing::CompiledLocales::Get().Read(c.language);
    // Checked before the dereference below, as there are no settings when the language's locale
    // could not be read.
    if (!settings) PELMARIS_MISSING_PEER(std::string("localedef and the locale source of ") + c.language);
    pelmaris::core::ScopedLocale scope(*settings);
    EXPECT_EQ(CConvertToDateDlg().m_strMonthNames, c.names);
  }
}

TEST_F(DateDialogsTest, TokensReplaceTheSelection) {
  CConvertToDateDlg dialog;
  dialog.m_strFormat = u"%D/%Y";
  CTextDialogEdit edit(dialog.m_strFormat);
  dialog.SetFormatEdit(&edit);
  // Positions 3 to 5, the end not included, cover "%Y" in "%D/%Y", so the month name token takes
  // its place and gives "%D/%MN".
  edit.SetSel(3, 5);
  EXPECT_TRUE(dialog.OnCommand(ID_DATE_TOKEN_MONTH_NAME));
  EXPECT_EQ(dialog.m_strFormat, u"%D/%MN");
  // An id from the other popup is not a date token and must be refused.
  EXPECT_FALSE(dialog.OnCommand(ID_TRANSFORM_REPLACE));
  const CPopupMenu menu = CConvertToDateDlg::BuildTokenMenu();
  // An ASSERT, so that a shorter menu ends the test before menu[2] is read.
  ASSERT_EQ(menu.size(), 7u);
  EXPECT_EQ(menu[2].id, ID_DATE_TOKEN_MONTH_NAME);
  EXPECT_EQ(menu[2].text, u"%MN (Month name - see below)");
}

TEST_F(DateDialogsTest, MonthNamesDialogTakesTwelvePiecesOrNone) {
  struct Case {
    CString names;
    CString january_seen;
    CString stored;
  };
  // "a;b" has two pieces instead of twelve, so the dialog opens with empty names and OK stores
  // twelve empty ones. In the last case the empty second and twelfth pieces still count, so the
  // text comes back unchanged.
  const std::vector<Case> cases = {
      {u"a;b", u"", u";;;;;;;;;;;"},
      {u"a;b;c;d;e;f;g;h;i;j;k;l", u"a", u"a;b;c;d;e;f;g;h;i;j;k;l"},
      {u"a;;c;d;e;f;g;h;i;j;k;", u"a", u"a;;c;d;e;f;g;h;i;j;k;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.ToUtf8());
    CConvertToDateDlg dialog;
    dialog.m_strMonthNames = c.names;
    CString january;
    // Queued before the call because OnModifyMonthNames runs the dialog to its end; the callback
    // reads January while that dialog still exists.
    Runner().QueueAnswer(IDOK, [&january](CDialogLogic& logic) { january = static_cast<CMonthNamesDlg&>(logic).m_names[0]; });
    dialog.OnModifyMonthNames();
    EXPECT_EQ(january, c.january_seen);
    EXPECT_EQ(dialog.m_strMonthNames, c.stored);
  }
  CConvertToDateDlg dialog;
  // A single piece, which OK would have replaced by separators alone, so finding "x" again shows
  // that Cancel stored nothing.
  dialog.m_strMonthNames = u"x";
  Runner().QueueAnswer(IDCANCEL);
  dialog.OnModifyMonthNames();
  EXPECT_EQ(dialog.m_strMonthNames, u"x");
}
