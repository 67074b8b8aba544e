#pragma once
// Running a view's MDX, or the reading of a cube, on a worker thread while the user-interface
// thread waits: for a moment on its own, then through the program's wait service (the windowed
// program keeps its window going, commands held, and shows "Please wait..." once two seconds
// have passed; without a window it simply blocks).
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "platform/core/process.h"
#include "platform/core/variant.h"
#include "platform/olap/mdx/cellset.h"

class CBrowserServices;
class CPelmarisReaderDoc;

// Something that ends: a worker thread or a script process.
class Waitable {
 public:
  virtual ~Waitable() = default;
  // True when it has ended within the time.
  virtual bool WaitFor(std::chrono::milliseconds timeout) = 0;
};

// A child process as a waitable.
class ProcessWaitable : public Waitable {
 public:
  explicit ProcessWaitable(pelmaris::core::Process& process) : process_(process) {}
  bool WaitFor(std::chrono::milliseconds timeout) override { return process_.Wait(timeout); }

 private:
  pelmaris::core::Process& process_;
};

// How long a query may take before "Please wait..." shows.
inline constexpr std::chrono::milliseconds kQuietWait{2000};
// How long the user-interface thread waits on its own before the wait service takes over.
inline constexpr std::chrono::milliseconds kQuietMoment{100};

// Waits kQuietMoment, then hands over to the services' quiet wait until kQuietWait has passed,
// then to their wait until the handle ends.
void WaitForWorkerThread(const CBrowserServices& services, Waitable& handle, const CString& title = {});
// True while the services' wait runs: the window's commands, links and clicks are held, since
// the document must stay as the work running began with.
bool IsWaitingForWorker();
// Runs work (which must not throw) on a worker thread and waits for it as above; when no
// thread can be made, on this one.
void RunOnWorkerThread(const CBrowserServices& services, const std::function<void()>& work);

inline constexpr std::int32_t kQueryNotRun = static_cast<std::int32_t>(0x80004005u);  // E_FAIL

struct CellsetQueryResult {
  bool started = false;                // false: no worker thread could be made
  bool dropped = false;                // another cube was opened meanwhile: nothing to show
  std::int32_t result = kQueryNotRun;  // 0 when the cellset opened
  CString error;                       // the engine's message of a failed query
  pelmaris::core::Variant cellset;     // the ADOMD.Cellset, read on the caller's thread
  bool Succeeded() const { return started && result == 0; }
};

// What an opened cellset holds; null when it is not one of the cube engine's.
std::shared_ptr<const pelmaris::olap::mdx::Cellset> ResultOf(const pelmaris::core::Variant& cellset);

// Reads an opened cellset on the worker, right after it opened: the document stays meanwhile
// as the query began with, since its commands are held.
using CellsetReader = std::function<void(const pelmaris::olap::mdx::Cellset&)>;

// Opens an ADOMD.Cellset of mdx on the document's cube on a worker thread, and hands what it
// holds to read there. The text becomes the document's last MDX first. A query of a cube that
// is no longer open is dropped. What read throws is thrown here, once the worker has ended;
// a cellset that is not the engine's fails like a query.
CellsetQueryResult RunCellsetQuery(CPelmarisReaderDoc& document, const CString& mdx, const CellsetReader& read = {});
