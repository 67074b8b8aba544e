// Queries on a worker thread and the wait step after two seconds.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "browser/document/AutomationCall.h"
#include "browser/document/QueryWorker.h"
#include "browser/document/tests/browser_test_support.h"

namespace {

using browser_test::BrowserTest;

class QueryWorkerTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    doc_ = OpenDocument(browser_test::BuildSalesCube(folder_));
    services_.waitUntilEnded = [this](Waitable& handle, const CString&) {
      ++wait_steps_;
      if (release_) release_();
      while (!handle.WaitFor(std::chrono::milliseconds(50))) {
      }
    };
  }

  browser_test::TempFolder folder_;
  std::unique_ptr<CPelmarisReaderDoc> doc_;
  int wait_steps_ = 0;
  std::function<void()> release_;
};

TEST_F(QueryWorkerTest, QuickQueryNeedsNoWaitStep) {
  const CString mdx = u"SELECT {[Measures].[Sales]} ON 0 FROM [Sales]";
  const CellsetQueryResult result = RunCellsetQuery(*doc_, mdx);
  ASSERT_TRUE(result.Succeeded()) << result.error.ToUtf8();
  EXPECT_EQ(wait_steps_, 0);
  EXPECT_EQ(doc_->m_strLastMdx, mdx);
  const auto cell = browser::Invoke(result.cellset, u"Item", {pelmaris::core::Variant(0)});
  EXPECT_EQ(CPelmarisReaderDoc::VariantToDouble(browser::Invoke(cell, u"Value")), 82);
}

TEST_F(QueryWorkerTest, SyntaxErrorCarriesTheEnginesMessage) {
  const CellsetQueryResult result = RunCellsetQuery(*doc_, u"SELECT {[Measures].[Sales] ON 0 FROM [Sales]");
  EXPECT_TRUE(result.started);
  EXPECT_FALSE(result.Succeeded());
  EXPECT_NE(result.result, 0);
  EXPECT_FALSE(result.error.IsEmpty());
  EXPECT_EQ(doc_->m_strLastMdx, CString(u"SELECT {[Measures].[Sales] ON 0 FROM [Sales]"));
}

// Another cube opened while a query of the one before runs (the open asked for during the
// wait): what the worker read of the old cube is dropped, and a reader's failure with it.
TEST_F(QueryWorkerTest, AQueryOfACubeOpenedAnewMeanwhileIsDropped) {
  const CString other = browser_test::BuildSalesCube(folder_, "other.cub");
  std::promise<void> reopened;
  const std::shared_future<void> reopened_future = reopened.get_future().share();
  services_.waitQuietly = [&](Waitable& handle, std::chrono::milliseconds) {
    const bool opened = doc_->OnOpenDocument(other);
    reopened.set_value();
    while (!handle.WaitFor(std::chrono::milliseconds(50))) {
    }
    return opened;
  };
  bool read = false;
  const CellsetQueryResult result =
      RunCellsetQuery(*doc_, u"SELECT {[Measures].[Sales]} ON 0 FROM [Sales]", [&](const pelmaris::olap::mdx::Cellset&) {
        reopened_future.wait();
        read = true;
        throw pelmaris::core::DispatchError(kQueryNotRun, u"not to be seen");
      });
  EXPECT_TRUE(read);
  EXPECT_EQ(doc_->GetPathName(), other);
  EXPECT_TRUE(result.started);
  EXPECT_TRUE(result.dropped);
  EXPECT_FALSE(result.Succeeded());
}

// A worker that ends only when the wait step has started: the step is shown once.
TEST_F(QueryWorkerTest, LongWorkShowsTheWaitStepOnce) {
  std::promise<void> go;
  std::promise<void> ended;
  release_ = [&go] { go.set_value(); };
  std::thread worker([&] {
    go.get_future().wait();
    ended.set_value();
  });
  class Handle : public Waitable {
   public:
    explicit Handle(std::shared_future<void> done) : done_(std::move(done)) {}
    bool WaitFor(std::chrono::milliseconds timeout) override {
      return done_.wait_for(timeout) == std::future_status::ready;
    }

   private:
    std::shared_future<void> done_;
  } handle(ended.get_future().share());
  WaitForWorkerThread(services_, handle);
  worker.join();
  EXPECT_EQ(wait_steps_, 1);
}

}  // namespace
