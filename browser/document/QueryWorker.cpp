#include "browser/document/QueryWorker.h"

#include <future>
#include <system_error>
#include <thread>

#include "browser/document/AutomationCall.h"
#include "browser/document/BrowserServices.h"
#include "browser/document/PelmarisReaderDoc.h"

using pelmaris::core::DispatchError;
using pelmaris::core::Variant;

namespace {

class ThreadWaitable : public Waitable {
 public:
  explicit ThreadWaitable(std::shared_future<void> done) : done_(std::move(done)) {}
  bool WaitFor(std::chrono::milliseconds timeout) override {
    return done_.wait_for(timeout) == std::future_status::ready;
  }

 private:
  std::shared_future<void> done_;
};

// What the worker reads and writes; it lives in the caller's frame until the worker is joined.
struct QueryThreadRecord {
  Variant cellset;
  CString mdx;
  CString connection;
  std::int32_t result = kQueryNotRun;
  CString error;
};

void RunQueryThread(QueryThreadRecord& record) {
  try {
    browser::Invoke(record.cellset, u"Open", {Variant(record.mdx), Variant(record.connection)});
    record.result = 0;
  } catch (const DispatchError& error) {
    record.result = error.Number() < 0 ? error.Number() : kQueryNotRun;
    record.error = error.Description();
  } catch (const std::exception& error) {
    record.result = kQueryNotRun;
    record.error = CString(error.what());
  }
}

}  // namespace

void WaitForWorkerThread(const CBrowserServices& services, Waitable& handle, const CString& title) {
  if (handle.WaitFor(kQuietWait)) return;
  services.waitUntilEnded(handle, title);
}

CellsetQueryResult RunCellsetQuery(CPelmarisReaderDoc& document, const CString& mdx) {
  CellsetQueryResult outcome;
  QueryThreadRecord record;
  try {
    record.cellset = browser::CreateAutomationObject(u"ADOMD.Cellset");
  } catch (const DispatchError& error) {
    outcome.started = true;  // reported like a failed query
    outcome.error = error.Description();
    return outcome;
  }
  document.m_strLastMdx = mdx;
  record.mdx = mdx;
  record.connection = CPelmarisReaderDoc::GetConnectionString(document.GetPathName());
  std::promise<void> done;
  ThreadWaitable waitable(done.get_future().share());
  std::thread worker;
  try {
    worker = std::thread([&record, &done] {
      RunQueryThread(record);
      done.set_value();
    });
  } catch (const std::system_error&) {
    return outcome;  // not started
  }
  WaitForWorkerThread(document.GetServices(), waitable);
  worker.join();
  outcome.started = true;
  outcome.result = record.result;
  outcome.error = record.error;
  outcome.cellset = record.cellset;
  return outcome;
}
