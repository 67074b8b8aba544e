// The text-file link command and the file list of a text table, with real files and the
// headless dialog runner answering for the user.
#include "designer/model/DesignerServices.h"
#include "designer/textfiles/FileListDlg.h"
#include "designer/textfiles/TextFileChooser.h"
#include "designer/textfiles/tests/textfiles_test_support.h"
#include "platform/core/exceptions.h"

namespace {

using pelmaris::core::GetHeadlessModalRunner;
using Texts = std::vector<CString>;

class LinkCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    doc_.UseServices(services_);
    doc_.AddDefaultQuery();
    query_ = doc_.GetCurrentQuery();
    GetHeadlessModalRunner().Clear();
    ClearMessages();
    pelmaris::core::WriteProfileString(u"Link", u"TextFilesDefaultDirectory", u"");
  }

  // The open-file dialog answers with these files of the folder.
  void Choose(std::initializer_list<const char*> names) {
    CStringArray paths;
    for (const char* name : names) {
      WriteBytes(folder_.File(name), "id,name,amount\n1,a,2\n");
      paths.Add(folder_.File(name));
    }
    services_.chooseTextFiles = [paths, this](const TextFileChoice& choice) {
      start_folders_.push_back(choice.start_folder);
      return std::optional<CStringArray>(paths);
    };
  }
  // The wizard's answer: Finish on the delimited page, or Cancel; the name offered is kept.
  void AnswerWizard(int button) {
    GetHeadlessModalRunner().QueueAnswer(button, [this, button](CDialogLogic& logic) {
      auto& sheet = dynamic_cast<CTextFileSheet&>(logic);
      offered_ = sheet.m_pageFirst.m_strTableName;
      if (button == IDOK) sheet.SetActivePage(sheet.m_pageFirst.OnWizardNext());
    });
  }

  TempFolder folder_;
  CDesignerServices services_;
  CTarnwickDoc doc_;
  CQuery* query_ = nullptr;
  CString offered_;
  Texts start_folders_;
};

TEST_F(LinkCommand, LinksTheAcceptedFilesThroughTheWizard) {
  Choose({"sales.2023.csv", "sales.csv"});
  AnswerWizard(IDOK);
  doc_.OnLinkTextFiles();
  EXPECT_EQ(Messages(),
            Texts{u"Sorry, this file can not be processed because its name contains more than one dot character.\r\n\r\n"
                  u"sales.2023.csv\r\n\r\nThis is due to a limitation in Microsoft OleDB text driver. You must rename "
                  u"this file to process it."});
  ASSERT_EQ(query_->m_arrTables.GetSize(), 1);
  const CTable& table = *query_->m_arrTables[0];
  EXPECT_EQ(table.m_strDisplayName, u"sales");
  EXPECT_EQ(table.m_arrSourceFiles.GetSize(), 1);
  EXPECT_EQ(table.m_arrSourceFiles[0], folder_.File("sales.csv"));
  EXPECT_EQ(table.m_nQuoteStyle, 2);
  EXPECT_EQ(table.m_nDateStyle, 0);
  EXPECT_EQ(table.m_strFieldDelimiter, u",");
  EXPECT_EQ(table.m_arrFields.GetSize(), 3);
  EXPECT_TRUE(doc_.IsModified());
  EXPECT_EQ(pelmaris::core::GetProfileString(u"Link", u"TextFilesDefaultDirectory"), folder_.Str() + u"/");
  // The next dialog starts in that folder.
  Choose({"orders.csv"});
  AnswerWizard(IDCANCEL);
  doc_.OnLinkTextFiles();
  EXPECT_EQ(start_folders_.back(), folder_.Str() + u"/");
}

TEST_F(LinkCommand, OffersTheNameWithoutItsExtensionUniqueInTheQuery) {
  const std::pair<const char*, const char16_t*> rows[] = {
      {"orders.csv", u"orders"}, {"report.html", u"report"}, {"data.c", u"data.c"}, {"plain", u"plain"}};
  for (const auto& [file, offered] : rows) {
    SCOPED_TRACE(file);
    Choose({file});
    AnswerWizard(IDCANCEL);
    doc_.OnLinkTextFiles();
    EXPECT_EQ(offered_, offered);
    EXPECT_TRUE(query_->m_arrTables.IsEmpty());  // Cancel changes nothing
  }
  auto existing = std::make_unique<CTable>();
  existing->m_strDisplayName = u"orders";
  query_->AddTable(std::move(existing));
  Choose({"orders.csv"});
  AnswerWizard(IDCANCEL);
  doc_.OnLinkTextFiles();
  EXPECT_EQ(offered_, u"orders1");
  EXPECT_EQ(query_->m_arrTables.GetSize(), 1);
}

TEST_F(LinkCommand, CancelStillRemembersTheFolderAndAllRefusedEndsSilently) {
  Choose({"a.csv"});
  AnswerWizard(IDCANCEL);
  doc_.OnLinkTextFiles();
  EXPECT_EQ(pelmaris::core::GetProfileString(u"Link", u"TextFilesDefaultDirectory"), folder_.Str() + u"/");
  EXPECT_FALSE(doc_.IsModified());

  Choose({"a.b.csv", "c.d.txt"});
  ClearMessages();
  EXPECT_THROW(doc_.OnLinkTextFiles(), CUserException);
  EXPECT_EQ(Messages().size(), 2u);
  EXPECT_TRUE(GetHeadlessModalRunner().GetShownDialogs().size() == 1);  // only the wizard of the first run
  EXPECT_TRUE(query_->m_arrTables.IsEmpty());
  // A cancelled open-file dialog ends at once.
  services_.chooseTextFiles = [](const TextFileChoice&) { return std::optional<CStringArray>(); };
  doc_.OnLinkTextFiles();
  EXPECT_TRUE(query_->m_arrTables.IsEmpty());
}

class FileList : public LinkCommand {
 protected:
  CTable& TextTable(std::initializer_list<const char16_t*> files) {
    auto table = std::make_unique<CTable>();
    table->m_nSourceKind = kSourceTextFiles;
    for (const char16_t* file : files) table->m_arrSourceFiles.Add(file);
    return *query_->m_arrTables[query_->AddTable(std::move(table))];
  }
};

TEST_F(FileList, AddsNewPathsOnlyAndRefusesDuplicateRenames) {
  CFileListDlg dialog(services_);
  dialog.m_files.Add(u"/data/Sales.csv");
  dialog.m_files.Add(u"/data/b.csv");
  dialog.OnInitDialog();
  EXPECT_TRUE(dialog.m_files.IsEmpty());
  EXPECT_FALSE(dialog.IsControlEnabled(IDC_MODIFY_BUTTON));
  CStringArray added;
  for (const char16_t* path : {u"/data/sales.CSV", u"/data/x.y.csv", u"/data/*.txt"}) added.Add(path);
  dialog.AddPaths(added);
  EXPECT_EQ(dialog.m_rows, (Texts{u"/data/Sales.csv", u"/data/b.csv", u"/data/*.txt"}));
  EXPECT_EQ(Messages().size(), 1u);  // the two-dot name only
  ClearMessages();
  EXPECT_FALSE(dialog.OnEndLabelEdit(1, u"/DATA/sales.csv"));
  EXPECT_EQ(Messages(), Texts{u"This file already exists. Please use a different name"});
  EXPECT_EQ(dialog.m_rows[1], u"/data/b.csv");
  EXPECT_TRUE(dialog.OnEndLabelEdit(1, u"/data/B.csv"));  // its own text in other case
  EXPECT_EQ(dialog.m_rows[1], u"/data/B.csv");
  dialog.DeleteRows({2, 0});
  EXPECT_EQ(dialog.m_rows, Texts{u"/data/B.csv"});
  EXPECT_TRUE(CFileListDlg::CanModify(1));
  EXPECT_FALSE(CFileListDlg::CanModify(2));
  EXPECT_FALSE(CFileListDlg::CanDelete(0));
  dialog.DeleteRows({0});
  ClearMessages();
  EXPECT_FALSE(dialog.OnOK());
  EXPECT_EQ(Messages(), Texts{u"A table must link to at least one file."});
}

TEST_F(FileList, AddMoreFilesReplacesTheListOnOkOnly) {
  CTable& table = TextTable({u"/data/a.csv", u"/data/b.csv"});
  doc_.SetModifiedFlag(false);
  doc_.OnAddMoreFiles();  // nobody answers: Cancel
  EXPECT_EQ(table.m_arrSourceFiles.GetSize(), 2);
  EXPECT_FALSE(doc_.IsModified());
  GetHeadlessModalRunner().QueueAnswer(IDOK, [](CDialogLogic& logic) {
    auto& dialog = dynamic_cast<CFileListDlg&>(logic);
    dialog.DeleteRows({0});
    dialog.m_rows.push_back(u"/data/*.csv");
  });
  doc_.OnAddMoreFiles();
  ASSERT_EQ(table.m_arrSourceFiles.GetSize(), 2);
  EXPECT_EQ(table.m_arrSourceFiles[0], u"/data/b.csv");
  EXPECT_EQ(table.m_arrSourceFiles[1], u"/data/*.csv");
  EXPECT_TRUE(doc_.IsModified());
}

}  // namespace
