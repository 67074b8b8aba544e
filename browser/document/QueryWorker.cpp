#include "browser/document/QueryWorker.h"

#include <future>
#include <system_error>
#include <thread>

#include "browser/document/AutomationCall.h"
#include "browser/document/BrowserServices.h"
#include "browser/document/PelmarisReaderDoc.h"
#include "platform/olap/mdx/cellset_objects.h"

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
  std::exception_ptr read_failure;
};

void RunQueryThread(QueryThreadRecord& record, const CellsetReader& read) {
  try {
    browser::Invoke(record.cellset, u"Open", {Variant(record.mdx), Variant(record.connection)});
    if (read) {
      const auto result = ResultOf(record.cellset);
      if (!result) throw DispatchError(kQueryNotRun, u"The query's result cannot be read.");
      try {
        read(*result);
      } catch (...) {
        record.read_failure = std::current_exception();
      }
    }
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

std::shared_ptr<const pelmaris::olap::mdx::Cellset> ResultOf(const Variant& cellset) {
  if (cellset.Type() != pelmaris::core::VarType::Object) return nullptr;
  const auto object = std::dynamic_pointer_cast<pelmaris::olap::mdx::CellsetObject>(cellset.GetObject());
  return object ? object->Result() : nullptr;
}

CellsetQueryResult RunCellsetQuery(CPelmarisReaderDoc& document, const CString& mdx, const CellsetReader& read) {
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
  if (!StartAndWait(document.GetServices(), [&record, &read] { RunQueryThread(record, read); })) return outcome;  // not started
  outcome.started = true;
  if (document.GetOpenCount() != opened) {
    outcome.dropped = true;
    return outcome;
  }
  if (record.read_failure) std::rethrow_exception(record.read_failure);
  outcome.result = record.result;
  outcome.error = record.error;
  outcome.cellset = record.cellset;
  return outcome;
}
