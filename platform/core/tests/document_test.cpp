#include "platform/core/document.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/core/archive.h"
#include "platform/core/ui_services.h"
#include "platform/core/tests/working_folder.h"

namespace {

namespace fs = std::filesystem;

struct Update {
  std::string view;
  CCmdTarget* sender;
  LPARAM hint;
};

class View : public pelmaris::core::DocumentView {
 public:
  View(std::string name, std::vector<Update>* log) : name_(std::move(name)), log_(log) {}
  void OnUpdate(CCmdTarget* sender, LPARAM hint, void*) override { log_->push_back({name_, sender, hint}); }
  std::string_view GetViewClassName() const override { return name_; }
  CWndRef GetWndRef() const override { return CWndRef(receiver_); }

 private:
  std::string name_;
  std::vector<Update>* log_;
  std::shared_ptr<pelmaris::core::MessageReceiver> receiver_ = pelmaris::core::MakeMessageReceiver(*this);
};

// A document of one text; "fail" makes the store throw half way, as a full disk would.
class TextDocument : public CDocument {
 public:
  void Serialize(CArchive& ar) override {
    if (ar.IsLoading()) {
      int32_t magic = 0;
      ar >> magic;
      if (magic != kMagic) throw CArchiveException(CArchiveException::badSchema);
      text = ar.ReadString();
      return;
    }
    ar << kMagic;
    ar << text;
    if (text == u"fail") throw CFileException(CFileException::diskFull, 28, u"disk");
  }
  void DeleteContents() override { text.Empty(); }
  int GetSaveFileMode() const override { return secret ? 0600 : -1; }

  static constexpr int32_t kMagic = 0x1234;
  CString text;
  bool secret = false;
};

class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/document_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    ui_.ClearMessages();
  }
  void TearDown() override { fs::remove_all(folder_); }

  CString File(const char* name) const { return CString((folder_ / name).string()); }

  fs::path folder_;
  pelmaris::core::HeadlessUiServices& ui_ = pelmaris::core::GetHeadlessUiServices();
};

TEST_F(DocumentTest, UpdateAllViewsSkipsTheSenderAndFindsViewsByClass) {
  std::vector<Update> log;
  View tree("CProjectView", &log);
  View diagram("CTableView", &log);
  TextDocument doc;
  doc.AddView(&tree);
  doc.AddView(&diagram);
  doc.AddView(&tree);  // once only

  doc.UpdateAllViews(&tree, 5);
  doc.UpdateAllViews(nullptr, 0);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].view, "CTableView");
  EXPECT_EQ(log[0].sender, &tree);
  EXPECT_EQ(log[0].hint, 5);
  EXPECT_EQ(log[1].view, "CProjectView");
  EXPECT_EQ(log[2].view, "CTableView");

  EXPECT_EQ(doc.FindView("CTableView"), &diagram);
  EXPECT_FALSE(doc.GetViewWnd("CTableView").IsNull());
  EXPECT_TRUE(doc.GetViewWnd("CContentsView").IsNull());
  doc.RemoveView(&diagram);
  EXPECT_TRUE(doc.GetViewWnd("CTableView").IsNull());
}

TEST_F(DocumentTest, SaveAndOpenGoThroughSerialize) {
  TextDocument doc;
  std::vector<CString> titles;
  doc.SetTitleListener([&titles](const CString& title) { titles.push_back(title); });
  doc.text = u"Sales data";
  doc.SetModifiedFlag();
  const CString path = File("sales.proj");
  ASSERT_TRUE(doc.DoSave(path));
  EXPECT_FALSE(doc.IsModified());
  EXPECT_EQ(doc.GetPathName(), path);
  EXPECT_EQ(doc.GetTitle(), u"sales");
  EXPECT_EQ(titles, std::vector<CString>{u"sales"});

  TextDocument reopened;
  ASSERT_TRUE(reopened.OnOpenDocument(path));
  EXPECT_EQ(reopened.text, u"Sales data");
  EXPECT_FALSE(reopened.IsModified());
  EXPECT_TRUE(ui_.GetMessages().empty());
}

TEST_F(DocumentTest, AFailedSaveKeepsTheOldFileAndTheModifiedFlag) {
  TextDocument doc;
  doc.text = u"first";
  const CString path = File("kept.proj");
  ASSERT_TRUE(doc.OnSaveDocument(path));
  const auto old_size = fs::file_size(path.ToUtf8());

  struct Case {
    const char* name;
    CString target;
  };
  const Case cases[] = {{"write fails half way", path}, {"folder missing", File("missing/kept.proj")}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ui_.ClearMessages();
    doc.text = u"fail";
    doc.SetModifiedFlag();
    EXPECT_FALSE(doc.OnSaveDocument(test.target));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(ui_.GetMessages().size(), 1u);
    EXPECT_EQ(fs::file_size(path.ToUtf8()), old_size);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);  // no temporary left
}

TEST_F(DocumentTest, SecretsAreSavedReadableByTheOwnerOnly) {
  TextDocument doc;
  const CString path = File("secret.proj");
  ASSERT_TRUE(doc.OnSaveDocument(path));
  doc.secret = true;
  ASSERT_TRUE(doc.OnSaveDocument(path));
  struct stat status {};
  ASSERT_EQ(stat(path.ToUtf8().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(DocumentTest, AForeignOrMissingFileIsRefusedWithOneMessage) {
  const CString foreign = File("foreign.proj");
  std::ofstream(foreign.ToUtf8(), std::ios::binary) << "not a document at all";
  const CString cases[] = {foreign, File("nowhere.proj")};
  for (const CString& path : cases) {
    SCOPED_TRACE(path.ToUtf8());
    ui_.ClearMessages();
    TextDocument doc;
    doc.text = u"before";
    EXPECT_FALSE(doc.OnOpenDocument(path));
    EXPECT_EQ(ui_.GetMessages().size(), 1u);
  }
  EXPECT_EQ(fs::file_size(foreign.ToUtf8()), 21u);

  const CString empty = File("empty.proj");
  std::ofstream(empty.ToUtf8(), std::ios::binary).flush();
  TextDocument doc;
  doc.text = u"before";
  ui_.ClearMessages();
  EXPECT_TRUE(doc.OnOpenDocument(empty));  // an empty file is an empty document
  EXPECT_EQ(doc.text, u"");
  EXPECT_TRUE(ui_.GetMessages().empty());
}

TEST_F(DocumentTest, SaveModifiedAsksAndFollowsTheAnswer) {
  struct Case {
    const char* name;
    bool has_path;
    int answer;
    bool can_close;
    bool saved;
  };
  const Case cases[] = {
      {"yes saves", true, IDYES, true, true},
      {"no goes on unsaved", true, IDNO, true, false},
      {"cancel stays", true, IDCANCEL, false, false},
      {"yes without a path and nobody to ask", false, IDYES, false, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    fs::remove(folder_ / "ask.proj");
    TextDocument doc;
    if (test.has_path) doc.SetPathName(File("ask.proj"), false);
    doc.text = u"changed";
    doc.SetModifiedFlag();
    ui_.ClearMessages();
    ui_.QueueAnswer(test.answer);
    EXPECT_EQ(doc.CanCloseFrame(), test.can_close);
    ASSERT_EQ(ui_.GetMessages().size(), 1u);
    EXPECT_EQ(ui_.GetMessages()[0].text, test.has_path ? u"Save changes to ask?" : u"Save changes to Untitled?");
    EXPECT_EQ(fs::exists(folder_ / "ask.proj"), test.saved);
  }
  TextDocument clean;
  ui_.ClearMessages();
  EXPECT_TRUE(clean.SaveModified());
  EXPECT_TRUE(ui_.GetMessages().empty());
}

class RecordingHost : public pelmaris::core::DocumentHost {
 public:
  std::optional<CString> PromptSaveFileName(CDocument&, const CString& proposed) override {
    proposed_ = proposed;
    return answer_;
  }
  void AddToRecentFileList(const CString& path) override { recent_.push_back(path); }

  std::optional<CString> answer_;
  CString proposed_;
  std::vector<CString> recent_;
};

TEST_F(DocumentTest, SaveAsAsksTheHostAndAddsTheFileToTheRecentList) {
  RecordingHost host;
  pelmaris::core::DocumentHost::SetCurrent(&host);
  TextDocument doc;
  doc.SetModifiedFlag();
  EXPECT_TRUE(doc.OnCommand(ID_FILE_SAVE));  // no path yet: asks, and the user cancels
  EXPECT_TRUE(fs::is_empty(folder_));
  EXPECT_EQ(host.proposed_, u"Untitled");
  EXPECT_TRUE(doc.IsModified());
  host.answer_ = File("chosen.proj");
  EXPECT_TRUE(doc.OnCommand(ID_FILE_SAVE_AS));
  pelmaris::core::DocumentHost::SetCurrent(nullptr);
  EXPECT_TRUE(fs::exists(folder_ / "chosen.proj"));
  EXPECT_EQ(doc.GetPathName(), *host.answer_);
  EXPECT_EQ(host.recent_, std::vector<CString>{*host.answer_});
  EXPECT_FALSE(doc.IsModified());
}

// A document named by a relative path, as a command line or Save As names it, is known by its
// whole path: the recent list and whoever asks later (a scheduled task, another program) are
// started elsewhere.
TEST_F(DocumentTest, ARelativePathIsKeptWhole) {
  fs::create_directory(folder_ / "sub");
  const pelmaris::core::testing::WorkingFolder work(folder_);
  const CString whole = File("sub/r.proj");
  RecordingHost host;
  pelmaris::core::DocumentHost::SetCurrent(&host);
  TextDocument doc;
  doc.text = u"kept";
  host.answer_ = u"sub/r.proj";
  EXPECT_TRUE(doc.DoSave(CString()));
  TextDocument read;
  EXPECT_TRUE(read.OnOpenDocument(u"./sub/../sub/r.proj"));
  read.SetPathName(u"./sub/../sub/r.proj");
  pelmaris::core::DocumentHost::SetCurrent(nullptr);
  EXPECT_EQ(doc.GetPathName(), whole);
  EXPECT_EQ(read.GetPathName(), whole);
  EXPECT_EQ(read.GetTitle(), u"r");
  EXPECT_EQ(host.recent_, (std::vector<CString>{whole, whole}));
}

}  // namespace
