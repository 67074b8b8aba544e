// The designer's dialogs for dependencies, variables and styles, without a window: the
// headless runner answers them as a user would, on real files and a real registry file.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/shell/DependsDlg.h"
#include "dashboard/shell/DocumentDialogCommands.h"
#include "dashboard/shell/FindAndReplaceDlg.h"
#include "dashboard/shell/ImportImageDependencyDlg.h"
#include "dashboard/shell/ImportTextDependencyDlg.h"
#include "dashboard/shell/OrganizeStylesDlg.h"
#include "dashboard/shell/RegistryDlg.h"
#include "dashboard/shell/SaveStyleDlg.h"
#include "dashboard/shell/StyleFiles.h"
#include "dashboard/shell/TemplateScan.h"
#include "dashboard/shell/VariableEditDlg.h"
#include "dashboard/shell/VariablesDlg.h"
#include "dashboard/shell/tests/dialog_test_fixture.h"
#include "platform/core/program_folder.h"
#include "platform/core/ui_services.h"

namespace {

namespace fs = std::filesystem;
using pelmaris::core::GetHeadlessModalRunner;
using pelmaris::core::GetHeadlessUiServices;

// Adds a script host and helpers for files and answers to the base fixture. The host path is set
// through a free function and outlives a test object, so TearDown empties it again.
class DesignerDialogs : public DialogTestFixture {
 protected:
  void SetUp() override {
    DialogTestFixture::SetUp();
    pelmaris::core::SetScriptHostPath(CString(PELMARIS_BIN_DIR) + u"/cscript");  // variable previews run scripts
  }
  void TearDown() override {
    pelmaris::core::SetScriptHostPath(u"");
    DialogTestFixture::TearDown();
  }
  // Creates the parent folders first, because an ofstream does not create them and would fail
  // without a word. The stream is a temporary, so the file is flushed and closed before its full
  // path is returned.
  CString Write(const std::string& relative, const std::string& bytes) const {
    const fs::path path = dir_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return CString(path.string());
  }
  // A file that cannot be opened reads as an empty string, so comparing with expected text also
  // fails when the file is missing.
  static std::string Read(const CString& path) {
    std::ifstream in(path.ToUtf8(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // An answer that also checks which dialog it answers.
  static void Answer(int button, UINT dialog_id, std::function<void(CDialogLogic&)> fill = {}) {
    // Nothing is checked yet: the check and the fill run when the code under test shows the
    // dialog, so answers must be queued in the order the dialogs appear. Both values are captured
    // by copy because this call has returned by then.
    GetHeadlessModalRunner().QueueAnswer(button, [dialog_id, fill](CDialogLogic& logic) {
      EXPECT_EQ(logic.GetDialogId(), dialog_id);
      if (fill) fill(logic);
    });
  }
};

// Spells text as UTF-16 bytes, low byte first and without a byte order mark, which is how text
// dependencies are kept in m_data. For example "v" (0x76) becomes 76 00.
std::string Utf16(const std::u16string& text) {
  std::string bytes;
  for (char16_t unit : text) bytes += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
  return bytes;
}

TEST_F(DesignerDialogs, ScanImportsMissingFilesOnceAndFollowsAnImportedStyleSheet) {
  Write("site/img/a.png", "PNGDATA");
  const CString sheet = Write("site/style.css", "body { background: url(img/a.png) }");
  CStringArray known;
  // The template names only "style.css". The full path in this list ties that name to a file on
  // disk, which is why the import dialog below already holds the sheet's text.
  known.Add(sheet);

  CDashboardDoc doc;
  doc.DeleteContents();
  auto logo = std::make_unique<CFileDependency>();
  logo->m_strName = u"logo.png";
  doc.m_arrFileDependencies.Add(std::move(logo));
  // Logo.PNG matches the embedded logo.png without regard to case, so it is not imported again.
  // pics/b.gif names a folder and gets no entry of its own from this scan.
  doc.m_dashboard.SetValue(IDS_TEMPLATE, u"<img src=\"Logo.PNG\"><link href=\"style.css\"><img src=\"pics/b.gif\"><img src='skip.png'>");

  Answer(IDOK, CImportTextDependencyDlg::IDD, [](CDialogLogic& logic) {
    EXPECT_EQ(static_cast<CImportTextDependencyDlg&>(logic).m_strText, CString(u"body { background: url(img/a.png) }"));
  });
  // The one reference offered is the sheet's own img/a.png. Accepting it rewrites the sheet to
  // url(a.png), and a.png then turns into a missing file itself, asked for after skip.png from the
  // template.
  Answer(IDOK, CFindAndReplaceDlg::IDD, [](CDialogLogic& logic) {
    EXPECT_EQ(static_cast<CFindAndReplaceDlg&>(logic).m_arrSearch.GetSize(), 1);
  });
  Answer(IDCANCEL, CImportImageDependencyDlg::IDD);  // skip.png
  Answer(IDOK, CImportImageDependencyDlg::IDD, [](CDialogLogic& logic) {
    auto& dialog = static_cast<CImportImageDependencyDlg&>(logic);
    EXPECT_EQ(dialog.m_strName, CString(u"a.png"));
    EXPECT_TRUE(dialog.m_strSource.Right(10) == u"/img/a.png") << dialog.m_strSource.ToUtf8();
  });
  // Counts style.css, skip.png and a.png: a cancelled import still adds an entry, and logo.png was
  // there before. The empty queue on the next line shows that all four answers were used.
  EXPECT_EQ(ScanTemplateDependencies(doc, known), 3);
  EXPECT_EQ(GetHeadlessModalRunner().GetPendingCount(), 0u);

  ASSERT_EQ(doc.m_arrFileDependencies.GetSize(), 4);
  const CFileDependency& css = *doc.m_arrFileDependencies[1];
  EXPECT_EQ(css.m_strName, CString(u"style.css"));
  EXPECT_EQ(css.m_nKind, 1);
  // The folder part is gone from the stored sheet. m_nSize counts bytes and not characters, so
  // these 31 characters give 62.
  const std::string text = Utf16(u"body { background: url(a.png) }");
  EXPECT_EQ(std::string(css.m_data.begin(), css.m_data.end()), text);
  EXPECT_EQ(css.m_nSize, static_cast<int>(text.size()));
  // Cancelling leaves an entry with the name and no bytes. This entry keeps the next scan from
  // asking for skip.png again.
  const CFileDependency& skipped = *doc.m_arrFileDependencies[2];
  EXPECT_EQ(skipped.m_strName, CString(u"skip.png"));
  EXPECT_EQ(skipped.m_nKind, 0);
  EXPECT_EQ(skipped.m_nSize, 0);
  const CFileDependency& picture = *doc.m_arrFileDependencies[3];
  EXPECT_EQ(std::string(picture.m_data.begin(), picture.m_data.end()), "PNGDATA");

  // Nothing is asked again; the scan command leaves an unchanged document unmarked.
  const auto shown_before = GetHeadlessModalRunner().GetShownDialogs().size();
  // Cleared first, so that a mark left by the steps above cannot pass for one set by the command.
  doc.SetModifiedFlag(false);
  OnScanTemplateDependencies(doc);
  EXPECT_EQ(GetHeadlessModalRunner().GetShownDialogs().size(), shown_before);
  EXPECT_FALSE(doc.IsModified());

  // A new reference in a report's portlet is imported (skipped here) and marks the document.
  doc.m_dashboard.SetValue(IDS_TEMPLATE, doc.m_dashboard.GetValue(IDS_TEMPLATE) + u"<script src=\"x.js\"></script>");
  Answer(IDCANCEL, CImportTextDependencyDlg::IDD);
  OnScanTemplateDependencies(doc);
  EXPECT_TRUE(doc.IsModified());
  // New entries go to the end, so the script is at index 4. A skipped script has kind -1, while
  // the skipped picture above has kind 0.
  EXPECT_EQ(doc.m_arrFileDependencies[4]->m_nKind, -1);
}

// Two results are kept apart here: the return value lists the ticked references, and known
// collects the source files found under the folder whether their reference is ticked or not.
TEST_F(DesignerDialogs, FolderReferencesAreOfferedOnceAndOnlyTickedOnesReplaced) {
  Write("src/a/b.png", "x");
  CStringArray known;
  // Of these four, e.gif has no folder part and is not offered. c/d.gif is offered although src
  // holds no such file, so it can be accepted without adding anything to known.
  const CString text = u"<img src=\"a\\b.png\"><img src=\"c/d.gif\"><img src=\"A\\B.PNG\"><img src=\"e.gif\">";
  Answer(IDOK, CFindAndReplaceDlg::IDD, [](CDialogLogic& logic) {
    auto& dialog = static_cast<CFindAndReplaceDlg&>(logic);
    ASSERT_EQ(dialog.m_arrSearch.GetSize(), 2);  // "A\B.PNG" is "a\b.png" in another case
    EXPECT_EQ(FileNamePart(dialog.m_arrSearch[0]), CString(u"b.png"));
    // Offers start ticked, so clearing the first one leaves just c/d.gif to be accepted.
    dialog.m_arrChecked[0] = false;
  });
  const CStringArray accepted = CheckFolderReferences(text, CString((dir_ / "src").string()), known);
  ASSERT_EQ(accepted.GetSize(), 1);
  EXPECT_EQ(accepted[0], CString(u"c/d.gif"));
  ASSERT_EQ(known.GetSize(), 1);  // the backslash reference, found with "/" in its place
  EXPECT_EQ(known[0], CString((dir_ / "src/a/b.png").string()));

  Answer(IDCANCEL, CFindAndReplaceDlg::IDD);  // "Skip"
  // With an empty source folder there is nothing to find on disk, so known keeps its single entry,
  // and Cancel accepts no reference.
  EXPECT_EQ(CheckFolderReferences(text, CString(), known).GetSize(), 0);
  EXPECT_EQ(known.GetSize(), 1);

  // A source folder whose Linux name holds "\" keeps it; the reference's "\" still separates.
  Write("bs\\dir/a/b.png", "x");
  CStringArray in_backslash_folder;
  Answer(IDCANCEL, CFindAndReplaceDlg::IDD);
  // The result is not needed: the file is added to the list even though the dialog is cancelled.
  CheckFolderReferences(u"<img src=\"a\\b.png\">", CString((dir_ / "bs\\dir").string()), in_backslash_folder);
  ASSERT_EQ(in_backslash_folder.GetSize(), 1);
  EXPECT_EQ(in_backslash_folder[0], CString((dir_ / "bs\\dir/a/b.png").string()));
}

// The page is a fixed head and tail around a body picked from the file's validity and extension,
// so the rows list just the body.
TEST_F(DesignerDialogs, PreviewPageByExtensionWithTheNameEncoded) {
  const CString folder(dir_.string());
  const CString head = u"<html><body style=\"margin: 0px; padding: 0px;\" bgcolor=black><table height=100% width=100% border=0><tr><td align=middle valign=middle>";
  const CString tail = u"</td></tr></table></body></html>";
  // An invalid file gets the Browse hint whatever its extension; otherwise the extension decides,
  // without regard to case. ".png" has nothing before its dot and gets no picture. In the last row
  // the quote becomes %22, the angle brackets %3C and %3E and the space %20, so the name cannot
  // end the src attribute early.
  const struct {
    const char16_t* name;
    bool valid;
    const char16_t* body;
  } cases[] = {
      {u"logo.PNG", true, u"<img border=0 src=\"logo.PNG\">"},
      {u"a.jpeg", true, u"<img border=0 src=\"a.jpeg\">"},
      {u"movie.swf", true,
       u"<object width=\"550\" height=\"400\"><param name=\"movie\" value=\"movie.swf\"><embed src=\"movie.swf\" width=\"550\" height=\"400\"></embed></object>"},
      {u"site.css", true, u"<font color=white>no preview available</font>"},
      {u".png", true, u"<font color=white>no preview available</font>"},
      {u"logo.png", false, u"<font color=white>click the Browse button to select a valid file</font>"},
      {u"a\"b<c> d.gif", true, u"<img border=0 src=\"a%22b%3Cc%3E%20d.gif\">"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.name).ToUtf8());
    const CString page = WritePreviewPage(folder, c.name, c.valid);
    EXPECT_EQ(page, folder + u"/temp.htm");
    // The rows all write the same temp.htm, so the page has to be read before the next row
    // replaces it.
    EXPECT_EQ(Read(page), (head + c.body + tail).ToUtf8());
  }
  // Without a folder there is nowhere to write, and the empty path tells the caller that no page
  // exists.
  EXPECT_TRUE(WritePreviewPage(CString(), u"a.png", true).IsEmpty());
}

TEST_F(DesignerDialogs, ImportDialogsRefuseBadNamesAndMissingFiles) {
  const CString source = Write("pic.png", "IMG");
  // Declared outside the block because the dialog removes its folder when it is destroyed at the
  // block's end, and the check after the block still needs the path.
  CString temp_folder;
  {
    CImportImageDependencyDlg dialog;
    temp_folder = dialog.GetTempFolder();
    ASSERT_FALSE(temp_folder.IsEmpty());
    // Only the beginning of the path is fixed; the dialog picks the rest.
    EXPECT_EQ(temp_folder.Left(CString((dir_ / "data/Pelmaris/Temp/").string()).GetLength()), CString((dir_ / "data/Pelmaris/Temp/").string()));
    struct stat info {};
    ASSERT_EQ(::stat(temp_folder.ToUtf8().c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions. 0700 lets the owner in and
    // shuts out group and others.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    std::vector<CString> shown;
    dialog.m_fnNavigate = [&](const CString& page) { shown.push_back(page); };

    // Six rows are refused: a name that climbs out, a name with either separator, an empty name,
    // an empty source and a source that does not exist. The backslash is refused even though Linux
    // allows it in a file name.
    const struct {
      const char16_t* name;
      const char16_t* source;
      bool accepted;
    } cases[] = {
        {u"../evil.png", source, false}, {u"a/b.png", source, false}, {u"a\\b.png", source, false},
        {u"", source, false},            {u"pic.png", u"", false},    {u"pic.png", u"/nonexistent.png", false},
        {u"pic.png", source, true},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(CString(c.name).ToUtf8());
      // Messages pile up in services shared by the whole process, so they are cleared for each row
      // and the count below belongs to that row alone.
      GetHeadlessUiServices().ClearMessages();
      dialog.m_strName = c.name;
      dialog.m_strSource = c.source;
      EXPECT_EQ(dialog.OnOK(), c.accepted);
      EXPECT_EQ(Messages().size(), c.accepted ? 0u : 1u);
    }
    EXPECT_EQ(Messages().size(), 0u);

    // A bad name never places the copy outside the private folder.
    dialog.m_strName = u"../escaped.png";
    dialog.OnBrowsed(source);
    EXPECT_FALSE(fs::exists(dir_ / "data/Pelmaris/escaped.png"));
    // The refused name still produces a page, the one for an invalid file, so the preview does not
    // go on showing an earlier picture.
    EXPECT_NE(Read(temp_folder + u"/temp.htm").find("click the Browse button"), std::string::npos);
    dialog.m_strName = u"pic.png";
    // With a good name the copy is placed under m_strName next to temp.htm, so the page can refer
    // to it by its bare name.
    dialog.OnBrowsed(source);
    EXPECT_EQ(Read(temp_folder + u"/pic.png"), "IMG");
    // Both browses navigate, the refused one included, which makes two pages.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1], temp_folder + u"/temp.htm");
  }
  EXPECT_FALSE(fs::exists(temp_folder.ToUtf8()));

  CStringArray known;
  CImportTextDependencyDlg text(known);
  text.m_strName = u"empty.css";
  text.m_strSource = Write("empty.css", "");
  // The dialog is initialised first, as it would be when shown, and messages are cleared after
  // that, so the list compared below comes from OnOK alone.
  text.OnInitDialog();
  GetHeadlessUiServices().ClearMessages();
  EXPECT_FALSE(text.OnOK());
  EXPECT_EQ(Messages(), std::vector<CString>{u"This file is empty."});
}

// The first half works through the command with a queued answer, the second through a dialog
// object on the same document, so the entries added first are the starting list for the second.
TEST_F(DesignerDialogs, DependenciesDialogAddsPreviewsAndRemoves) {
  CDashboardDoc doc;
  doc.DeleteContents();
  const CString preview(dir_.string() + "/preview");
  fs::create_directories(preview.ToUtf8());
  const CString png = Write("in/b.png", "BYTES");
  // The three leading bytes are the UTF-8 byte order mark. It must not survive the import: the
  // stored bytes below are "var x;" in UTF-16 and nothing before it.
  const CString js = Write("in/a.js", "\xEF\xBB\xBFvar x;");
  CString last_shown;

  // Through the command: adding marks the document modified.
  GetHeadlessModalRunner().QueueAnswer(IDOK, [&](CDialogLogic& logic) {
    auto& dialog = static_cast<CDependsDlg&>(logic);
    dialog.m_fnNavigate = [&](const CString& target) { last_shown = target; };
    dialog.OnAdd(png);
    EXPECT_EQ(last_shown, doc.GetFilePreviewFolder() + u"/temp.htm");  // the new entry is previewed
    EXPECT_NE(Read(last_shown).find("src=\"b.png\""), std::string::npos);
    dialog.OnAdd(js);
    EXPECT_EQ(dialog.GetSelection(), 0);  // a.js sorts first
    EXPECT_NE(Read(last_shown).find("no preview available"), std::string::npos);
  });
  OnDependencies(doc);
  EXPECT_TRUE(doc.IsModified());
  ASSERT_EQ(doc.m_arrFileDependencies.GetSize(), 2);
  // The document keeps the order of adding, b.png and then a.js, while the dialog's list is sorted
  // by name. An index into one cannot be used for the other.
  EXPECT_EQ(doc.m_arrFileDependencies[0]->m_nKind, 0);
  const CFileDependency& script = *doc.m_arrFileDependencies[1];
  EXPECT_EQ(script.m_nKind, 1);
  EXPECT_EQ(std::string(script.m_data.begin(), script.m_data.end()), Utf16(u"var x;"));
  // Put straight into the document, because this name is needed in the list to show that selecting
  // it writes nothing.
  auto bad = std::make_unique<CFileDependency>();
  bad->m_strName = u"../c.gif";
  doc.m_arrFileDependencies.Add(std::move(bad));

  CDependsDlg dialog(doc);
  // The folder and the callback have to be in place before OnInitDialog, which already navigates,
  // to about:blank.
  dialog.m_strPreviewFolder = preview;
  dialog.m_fnNavigate = [&](const CString& target) { last_shown = target; };
  dialog.OnInitDialog();
  EXPECT_EQ(last_shown, CString(u"about:blank"));
  ASSERT_EQ(dialog.GetEntries().size(), 3u);
  EXPECT_EQ(dialog.GetEntries()[0]->m_strName, CString(u"../c.gif"));
  dialog.OnSelChange(0);  // never extracted: its name leaves the folder
  EXPECT_EQ(last_shown, CString(u"about:blank"));
  // This is where preview/../c.gif would have ended up.
  EXPECT_FALSE(fs::exists(dir_ / "c.gif"));
  // Sorted, the entries are ../c.gif, a.js and b.png, so index 2 is b.png. Selecting it extracts
  // the bytes into the preview folder and then shows a page that refers to them.
  dialog.OnSelChange(2);
  EXPECT_EQ(Read(preview + u"/b.png"), "BYTES");
  EXPECT_EQ(last_shown, preview + u"/temp.htm");

  // Removing the last entry selects the new last one; No keeps everything.
  GetHeadlessUiServices().QueueAnswer(IDNO);
  dialog.OnRemove();
  EXPECT_EQ(doc.m_arrFileDependencies.GetSize(), 3);
  GetHeadlessUiServices().ClearMessages();
  GetHeadlessUiServices().QueueAnswer(IDYES);
  dialog.OnRemove();
  EXPECT_EQ(Messages(), std::vector<CString>{u"Are you sure you want to remove this dependency file?\r\nb.png"});
  EXPECT_EQ(doc.m_arrFileDependencies.GetSize(), 2);
  EXPECT_EQ(dialog.GetSelection(), 1);
  // Every removal asks, so every round queues its own Yes. No entry is selected by hand: the
  // selection moves to the last remaining entry until the list is empty and it becomes -1.
  for (int left = 2; left > 0; --left) {
    GetHeadlessUiServices().QueueAnswer(IDYES);
    dialog.OnRemove();
  }
  EXPECT_TRUE(dialog.GetEntries().empty());
  EXPECT_EQ(dialog.GetSelection(), -1);
  EXPECT_EQ(doc.m_arrFileDependencies.GetSize(), 0);
}

// The message is that of the first check that fails: the name must be filled in, then be new, and
// only then is the code or registry path looked at.
TEST_F(DesignerDialogs, VariableDialogsCheckInOrder) {
  COwningArray<CVariable> variables;
  auto existing = std::make_unique<CVariable>();
  existing->m_strName = u"region";
  variables.Add(std::move(existing));
  // Names are compared without regard to case, so REGION and Region clash with region. With modify
  // set the same name passes, as it is the variable's own. A date variable has no field to check,
  // so "fresh" with an empty field is accepted there but refused for a script.
  const struct {
    int kind;
    bool modify;
    const char16_t* name;
    const char16_t* field;  // code or registry path
    const char16_t* message;  // empty: accepted
  } cases[] = {
      {kVariableScript, false, u"", u"x=1", u"Please enter a valid name for this variable."},
      {kVariableScript, false, u"REGION", u"x=1", u"This variable name already exists."},
      {kVariableScript, false, u"fresh", u"", u"Please enter vbscript code for this variable."},
      {kVariableScript, true, u"region", u"x=1", u""},
      {kVariableDate, false, u"", u"", u"Please enter a name for this variable."},
      {kVariableDate, false, u"Region", u"", u"This variable name already exists."},
      {kVariableDate, false, u"fresh", u"", u""},
      {kVariableRegistry, false, u"", u"", u"Please enter a valid name for this variable."},
      {kVariableRegistry, false, u"region", u"HKCU\\X\\", u"This variable name already exists."},
      {kVariableRegistry, true, u"region", u"", u"Please enter a valid registry path."},
      {kVariableRegistry, false, u"fresh", u"HKCU\\X\\", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.name).ToUtf8() + " kind " + std::to_string(c.kind));
    GetHeadlessUiServices().ClearMessages();
    // The code and the registry path are members of the derived dialogs, so they are filled in
    // before the pointer moves to the base type. The name is set through the base for all three
    // kinds.
    std::unique_ptr<CVariableEditDlg> dialog;
    if (c.kind == kVariableScript) {
      auto script = std::make_unique<CVariableDlg>(variables, c.modify);
      script->m_strCode = c.field;
      dialog = std::move(script);
    } else if (c.kind == kVariableDate) {
      dialog = std::make_unique<CVariableDateDlg>(variables, c.modify);
    } else {
      auto registry = std::make_unique<CVariableRegistryDlg>(variables, c.modify);
      registry->m_strRegistryPath = c.field;
      dialog = std::move(registry);
    }
    dialog->m_strName = c.name;
    const bool accepted = *c.message == 0;
    EXPECT_EQ(dialog->OnOK(), accepted);
    EXPECT_EQ(Messages(), accepted ? std::vector<CString>{} : std::vector<CString>{c.message});
  }
}

TEST_F(DesignerDialogs, VariablesListCreatesPreviewsAndGuardsTheProjectName) {
  CDashboardDoc doc;
  doc.DeleteContents();
  // DeleteContents leaves this one variable behind. It can be previewed, but its Modify and Delete
  // stay disabled.
  ASSERT_EQ(doc.m_arrVariables.GetSize(), 1);  // "projectname"
  CVariablesDlg dialog(doc.m_arrVariables);
  dialog.OnInitDialog();
  dialog.OnSelChange(0);
  EXPECT_FALSE(dialog.IsControlEnabled(CVariablesDlg::IDC_MODIFY));
  EXPECT_FALSE(dialog.IsControlEnabled(CVariablesDlg::IDC_DELETE));
  EXPECT_TRUE(dialog.IsControlEnabled(CVariablesDlg::IDC_PREVIEW));

  // A new VBScript variable opens with its default code; its Preview shows "test" and a line break.
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& edit = static_cast<CVariableDlg&>(logic);
    EXPECT_EQ(edit.m_strCode, CString(u"value=\"test\""));
    GetHeadlessUiServices().ClearMessages();
    edit.OnPreview();
    // A failed ASSERT returns from this lambda alone, not from the test; the name would then stay
    // unset and the checks after OnNewVariable would fail too.
    ASSERT_EQ(GetHeadlessUiServices().GetMessages().size(), 1u);
    EXPECT_EQ(GetHeadlessUiServices().GetMessages()[0].text, CString(u"test\r\n"));
    // The style also carries the button bits, so the mask picks out the icon before comparing.
    EXPECT_EQ(GetHeadlessUiServices().GetMessages()[0].style & MB_ICONMASK, MB_ICONINFORMATION);
    edit.m_strName = u"alpha";
  });
  dialog.OnNewVariable(CVariablesDlg::ID_NEW_SCRIPT);
  ASSERT_EQ(doc.m_arrVariables.GetSize(), 2);
  // The new variable is appended to the document at index 1, but in the dialog's sorted list
  // "alpha" comes before "projectname" and is entry 0.
  EXPECT_EQ(doc.m_arrVariables[1]->m_nKind, kVariableScript);
  ASSERT_EQ(dialog.GetEntries()[0]->m_strName, CString(u"alpha"));

  // Modify keeps the name and skips the name check; Delete asks with the name.
  dialog.OnSelChange(0);
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& edit = static_cast<CVariableDlg&>(logic);
    EXPECT_TRUE(edit.IsModify());
    edit.m_strCode = u"value = 42";
  });
  dialog.OnModify();
  EXPECT_EQ(doc.m_arrVariables[1]->m_strCode, CString(u"value = 42"));
  dialog.OnSelChange(0);
  GetHeadlessUiServices().ClearMessages();
  GetHeadlessUiServices().QueueAnswer(IDYES);
  dialog.OnDelete();
  EXPECT_EQ(Messages(), std::vector<CString>{u"Are you sure you want to delete this variable?\r\n\r\nalpha"});
  EXPECT_EQ(doc.m_arrVariables.GetSize(), 1);

  // Closing after changes answers OK, which the command turns into the modified mark.
  GetHeadlessModalRunner().QueueAnswer(IDCANCEL, [](CDialogLogic& logic) {
    // Cancel is queued on purpose. The dialog edits the document's own array directly, so Cancel
    // undoes nothing, and it is m_bChanged that decides whether the document is marked.
    static_cast<CVariablesDlg&>(logic).m_bChanged = true;
  });
  doc.SetModifiedFlag(false);
  OnVariables(doc);
  EXPECT_TRUE(doc.IsModified());
  // The reverse case: OK without a change must leave the document unmarked.
  GetHeadlessModalRunner().QueueAnswer(IDOK);
  doc.SetModifiedFlag(false);
  OnVariables(doc);
  EXPECT_FALSE(doc.IsModified());
}

TEST_F(DesignerDialogs, RegistryBrowserListsEveryValueWithItsPath) {
  // The first path backs the current user's root and the second the machine root. Nothing is
  // written for the second, so it has no keys to list.
  pelmaris::core::Registry registry(dir_ / "registry", dir_ / "machine");
  registry.SetValue(u"Software\\X", u"", pelmaris::core::RegistryValue::String(u"default"));
  // Long on purpose: the 200 characters of the name must come back whole in the node's text below.
  registry.SetValue(u"Software\\X", std::u16string(200, u'n'), pelmaris::core::RegistryValue::Binary(std::vector<std::uint8_t>(400, 7)));
  registry.SetValue(u"Software\\X", u"second", pelmaris::core::RegistryValue::DWord(2));
  registry.SetValue(u"Software\\X", u"third", pelmaris::core::RegistryValue::String(CString(u'v', 300)));
  registry.CreateKey(u"Software\\X\\Sub");

  CRegistryDlg dialog(registry);
  dialog.OnInitDialog();
  ASSERT_EQ(dialog.GetRoots().size(), 2u);
  RegistryNode& hkcu = *dialog.GetRoots()[0];
  EXPECT_EQ(hkcu.text, CString(u"HKEY_CURRENT_USER"));
  // A node's children are filled in when it is expanded, so the test has to open one level before
  // it can take a reference to a node on the next.
  dialog.OnItemExpanding(hkcu);
  ASSERT_EQ(hkcu.children.size(), 1u);
  RegistryNode& software = *hkcu.children[0];
  EXPECT_EQ(software.path, CString(u"HKCU\\Software"));
  dialog.OnItemExpanding(software);
  RegistryNode& x = *software.children[0];
  dialog.OnItemExpanding(x);
  dialog.OnItemExpanding(x);  // a second expansion adds nothing
  std::vector<CString> texts;
  for (const auto& child : x.children) texts.push_back(child->text);
  // The subkey comes ahead of the values, and the value with an empty name is shown as
  // "(Default)".
  EXPECT_EQ(texts, (std::vector<CString>{u"Sub", u"(Default)", std::u16string(200, u'n'), u"second", u"third"}));
  EXPECT_FALSE(x.children[0]->is_value);

  dialog.OnSelChanged(x.children[1].get());
  dialog.OnOK();
  // The ending tells a value from a key: the default value's path is the key, a backslash and an
  // empty name, while the key Sub below ends without a backslash.
  EXPECT_EQ(dialog.m_strPath, CString(u"HKCU\\Software\\X\\"));
  dialog.OnSelChanged(x.children[0].get());
  dialog.OnOK();
  EXPECT_EQ(dialog.m_strPath, CString(u"HKCU\\Software\\X\\Sub"));
  // With nothing selected, OK must also clear the path left by the previous choice.
  dialog.OnSelChanged(nullptr);
  dialog.OnOK();
  EXPECT_EQ(dialog.m_strPath, CString());

  RegistryNode& hklm = *dialog.GetRoots()[1];  // no system file: nothing to open
  dialog.OnItemExpanding(hklm);
  EXPECT_TRUE(hklm.children.empty());
}

TEST_F(DesignerDialogs, SaveStyleListsAsksAndRefusesNamesOutsideTheFolder) {
  const CString folder(dir_.string() + "/styles/Pie Report");
  Write("styles/Pie Report/blue.dashboardstyle", "x");
  Write("styles/Pie Report/Green.DASHBOARDSTYLE", "x");
  Write("styles/Pie Report/alpha.dashboardstyle", "x");
  Write("styles/Pie Report/notes.txt", "x");
  CSaveStyleDlg dialog;
  dialog.m_strFolder = folder;
  dialog.OnInitDialog();
  std::vector<CString> names(dialog.m_arrNames.begin(), dialog.m_arrNames.end());
  // The extension is cut off in either case, and notes.txt is left out. The order ignores case
  // too; a plain comparison would put "Green" first.
  EXPECT_EQ(names, (std::vector<CString>{u"alpha", u"blue", u"Green"}));

  // An empty name is valid and is not taken as a missing one: its file is called just
  // ".dashboardstyle", as the last check shows. Names with a separator are refused before any
  // question is asked.
  const struct {
    const char16_t* name;
    int answer;  // to the overwrite question, 0: none asked
    bool accepted;
  } cases[] = {
      {u"red", 0, true},        {u"", 0, true},          {u"blue", IDCANCEL, false}, {u"blue", IDOK, true},
      {u"../up", 0, false},     {u"a/b", 0, false},      {u"a\\b", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CString(c.name).ToUtf8());
    GetHeadlessUiServices().ClearMessages();
    // Queued just for rows that ask, because an unused answer would stay in the queue and answer a
    // later row's question.
    if (c.answer) GetHeadlessUiServices().QueueAnswer(c.answer);
    dialog.m_strName = c.name;
    EXPECT_EQ(dialog.OnOK(), c.accepted);
    const auto messages = Messages();
    if (c.answer) {
      EXPECT_EQ(messages, std::vector<CString>{u"This style already exists. Do you want to overwrite it?"});
    } else if (!c.accepted) {
      EXPECT_EQ(messages, std::vector<CString>{u"Please enter a valid style name."});
    } else {
      EXPECT_TRUE(messages.empty());
    }
  }
  dialog.m_strName = u"";
  EXPECT_EQ(dialog.GetPath(), folder + u"/.dashboardstyle");
}

TEST_F(DesignerDialogs, OrganizeStylesRenamesWithoutReplacingAndKeepsWhatCannotBeDeleted) {
  const CString storage(dir_.string() + "/styles");
  Write("styles/loose.dashboardstyle", "loose");
  Write("styles/Table Report/one.dashboardstyle", "ONE");
  Write("styles/Table Report/two.dashboardstyle", "TWO");
  // A file that consists of the extension alone counts as a style with an empty name.
  Write("styles/Bar Report/.dashboardstyle", "EMPTY");
  COrganizeStylesDlg dialog;
  dialog.m_strStorage = storage;
  dialog.OnInitDialog();
  // A reference into the dialog, so the size checks further down see the list as it is after each
  // delete.
  const auto& folders = dialog.GetFolders();
  ASSERT_EQ(folders.size(), 2u);  // the loose file is not listed
  EXPECT_EQ(folders[0].name, CString(u"Bar Report"));
  ASSERT_EQ(folders[0].styles.size(), 1u);
  EXPECT_EQ(folders[0].styles[0].name, CString());
  EXPECT_FALSE(dialog.OnBeginLabelEdit({0, -1}));  // a folder
  // An item is a folder index and a style index. -1 as the style index means the folder itself,
  // which cannot be renamed.
  dialog.OnSelChanged(COrganizeStylesDlg::Item{0, -1});
  EXPECT_FALSE(dialog.IsControlEnabled(COrganizeStylesDlg::IDC_RENAME));
  dialog.OnSelChanged(COrganizeStylesDlg::Item{1, 0});
  EXPECT_TRUE(dialog.IsControlEnabled(COrganizeStylesDlg::IDC_DELETE));

  // Onto another style, or out of the folder: refused, both files intact, old label kept.
  const COrganizeStylesDlg::Item one{1, 0};
  for (const char16_t* target : {u"two", u"../two", u"a/b"}) {
    SCOPED_TRACE(CString(target).ToUtf8());
    GetHeadlessUiServices().ClearMessages();
    ASSERT_TRUE(dialog.OnBeginLabelEdit(one));
    EXPECT_FALSE(dialog.OnEndLabelEdit(one, CString(target)));
    EXPECT_EQ(Messages().size(), 1u);
  }
  EXPECT_EQ(Read(storage + u"/Table Report/one.dashboardstyle"), "ONE");
  EXPECT_EQ(Read(storage + u"/Table Report/two.dashboardstyle"), "TWO");
  // No text at all means the edit was cancelled, which differs from an empty text, since a style
  // name may be empty.
  EXPECT_FALSE(dialog.OnEndLabelEdit(one, std::nullopt));  // Esc

  ASSERT_TRUE(dialog.OnBeginLabelEdit(one));
  EXPECT_TRUE(dialog.OnEndLabelEdit(one, CString(u"three")));
  EXPECT_EQ(Read(storage + u"/Table Report/three.dashboardstyle"), "ONE");
  EXPECT_FALSE(fs::exists((storage + u"/Table Report/one.dashboardstyle").ToUtf8()));
  // The item holds positions and not names, so the same item now leads to the renamed style.
  EXPECT_EQ(dialog.GetStyle(one)->name, CString(u"three"));

  // A file that cannot be deleted (a folder took its place): the reason is shown, the item stays.
  const CString two = storage + u"/Table Report/two.dashboardstyle";
  fs::remove(two.ToUtf8());
  // The folder gets something inside because a delete of a non-empty folder fails for any user,
  // root included, which a test based on file permissions could not rely on.
  fs::create_directories((two + u"/inside").ToUtf8());
  dialog.OnSelChanged(COrganizeStylesDlg::Item{1, 1});
  GetHeadlessUiServices().ClearMessages();
  GetHeadlessUiServices().QueueAnswer(IDYES);
  EXPECT_FALSE(dialog.OnDelete());
  // One question and one error message. The Yes queued above answers the question.
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_EQ(Messages()[0], u"Are you sure you want to delete this style?\r\n\r\n" + two);
  // The first 29 characters run up to the carriage return after the colon. What follows is the
  // reason, whose wording is not compared.
  EXPECT_EQ(Messages()[1].Left(29), CString(u"Could not delete this style:\r"));
  EXPECT_EQ(folders[1].styles.size(), 2u);

  // Position 0 now holds "three". Deleting it removes both the file and the entry and leaves the
  // "two" that could not be deleted.
  dialog.OnSelChanged(COrganizeStylesDlg::Item{1, 0});
  GetHeadlessUiServices().QueueAnswer(IDYES);
  EXPECT_TRUE(dialog.OnDelete());
  EXPECT_FALSE(fs::exists((storage + u"/Table Report/three.dashboardstyle").ToUtf8()));
  EXPECT_EQ(folders[1].styles.size(), 1u);

  // A missing styles folder lists nothing in either dialog.
  COrganizeStylesDlg missing;
  missing.m_strStorage = storage + u"/gone";
  missing.OnInitDialog();
  EXPECT_TRUE(missing.GetFolders().empty());
  CSaveStyleDlg save;
  save.m_strFolder = storage + u"/gone";
  save.OnInitDialog();
  EXPECT_EQ(save.m_arrNames.GetSize(), 0);
}

}  // namespace

namespace {

TEST_F(DesignerDialogs, SaveStyleCommandWritesIntoTheTypeFolderAndOrganizeRenamesIt) {
  CDashboardServices services;
  int menu_fills = 0;
  // Counts the calls, so the test can tell that a successful save refills the menu exactly once.
  services.fillApplyStyleMenu = [&menu_fills] { ++menu_fills; };
  CDashboardDoc doc;
  doc.SetServices(services);
  doc.DeleteContents();
  EXPECT_FALSE(OnSaveStyle(doc));  // nothing shown
  // The shown item picks the folder. Here it is the dashboard itself, so the style goes to
  // Styles/Dashboard.
  doc.m_pShownItem = &doc.m_dashboard;
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) { static_cast<CSaveStyleDlg&>(logic).m_strName = u"Blue"; });
  ASSERT_TRUE(OnSaveStyle(doc));
  EXPECT_EQ(menu_fills, 1) << "the new style is offered at once";
  const fs::path folder = dir_ / "data/Pelmaris/Dashboard/Styles/Dashboard";
  ASSERT_TRUE(fs::exists(folder / "Blue.dashboardstyle"));
  // The length is given because a string built from the literal alone would stop at the first zero
  // byte and hold one character instead of four.
  EXPECT_EQ(Read(CString((folder / "Blue.dashboardstyle").string())).substr(0, 4), std::string("\x0B\0\0\0", 4));

  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& dialog = static_cast<COrganizeStylesDlg&>(logic);
    ASSERT_EQ(dialog.GetFolders().size(), 1u);
    // The home is new for this test, so the style just saved is the first style of the first and
    // only folder.
    const COrganizeStylesDlg::Item blue{0, 0};
    ASSERT_TRUE(dialog.OnBeginLabelEdit(blue));
    EXPECT_TRUE(dialog.OnEndLabelEdit(blue, CString(u"Navy")));
  });
  // Takes neither a document nor a folder, so it reaches the styles through the test's own home.
  OnOrganizeStyles();
  const auto styles = ListStyleFiles(CString(folder.string()));
  ASSERT_EQ(styles.size(), 1u);
  EXPECT_EQ(styles[0].name, CString(u"Navy"));
}

}  // namespace
