// A document that reads files through a trial document of its kind: a file that fails to read,
// damaged or gone, leaves the contents and the modified flag as they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/archive.h"
#include "platform/core/document.h"
#include "platform/core/ui_services.h"

namespace {

namespace fs = std::filesystem;

class FailingTextDocument : public CDocument {
 public:
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << kMagic << text;
      return;
    }
    int32_t magic = 0;
    ar >> magic;
    if (magic != kMagic) throw CArchiveException(CArchiveException::badSchema);
    text = ar.ReadString();
  }
  void DeleteContents() override { text.Empty(); }

  static constexpr int32_t kMagic = 0x1234;
  CString text;
};

TEST(FailedOpen, ATrialDocumentKeepsTheContentsOfAFileThatFails) {
  char pattern[] = "/tmp/failed_open_test_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path folder = pattern;
  const auto file = [&folder](const char* name) { return CString((folder / name).string()); };
  FailingTextDocument written;
  written.text = u"second";
  ASSERT_TRUE(written.OnSaveDocument(file("good.proj")));
  std::ofstream(folder / "damaged.proj", std::ios::binary).write("\x34\x12\0\0\xff", 5);  // a text cut short
  std::ofstream(folder / "foreign.proj", std::ios::binary) << "not a project";

  struct Case {
    const char* name;
    bool opens;
    CString text_after;
  };
  const std::vector<Case> cases{
      {"good.proj", true, u"second"},
      {"damaged.proj", false, u"first"},
      {"foreign.proj", false, u"first"},
      {"missing.proj", false, u"first"},
  };
  auto& ui = pelmaris::core::GetHeadlessUiServices();
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    FailingTextDocument trial;
    FailingTextDocument doc;
    doc.SetTrialDocument(&trial);
    doc.text = u"first";
    doc.SetModifiedFlag(true);
    ui.ClearMessages();
    EXPECT_EQ(doc.OnOpenDocument(file(row.name)), row.opens);
    EXPECT_EQ(doc.text, row.text_after);
    EXPECT_EQ(doc.IsModified(), !row.opens);
    EXPECT_EQ(ui.GetMessages().size(), row.opens ? 0u : 1u);
    EXPECT_TRUE(trial.text.IsEmpty());
  }
  fs::remove_all(folder);
}

}  // namespace
