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

int g_waits = 0;  // nested waits of the user-interface thread

bool StartAndWait(const CBrowserServices& services, const std::function<void()>& work) {
  std::promise<void> done;
  ThreadWaitable waitable(done.get_future().share());
  std::thread worker;
  try {
    worker = std::thread([&work, &done] {
      work();
      done.set_value();
    });
  } catch (const std::system_error&) {
    return false;
  }
  WaitForWorkerThread(services, waitable);
  worker.join();
  return true;
}

}  // namespace

void WaitForWorkerThread(const CBrowserServices& services, Waitable& handle, const CString& title) {
  if (handle.WaitFor(kQuietMoment)) return;
  ++g_waits;
  struct Leave {
    ~Leave() { --g_waits; }
  } leave;
  if (services.waitQuietly(handle, kQuietWait - kQuietMoment)) return;
  services.waitUntilEnded(handle, title);
}

bool IsWaitingForWorker() { return g_waits > 0; }

void RunOnWorkerThread(const CBrowserServices& services, const std::function<void()>& work) {
  if (!StartAndWait(services, work)) work();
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
  const int opened = document.GetOpenCount();
  if (!StartAndWait(document.GetServices(), [&record] { RunQueryThread(record); })) return outcome;  // not started
  outcome.started = true;
  if (document.GetOpenCount() != opened) {
    outcome.dropped = true;
    return outcome;
  }
  outcome.result = record.result;
  outcome.error = record.error;
  outcome.cellset = record.cellset;
  return outcome;
}
