#pragma once
// Running a view's MDX on a worker thread while the user-interface thread waits: quietly for
// up to two seconds, then through the program's wait service (the windowed program's "Please
// wait..." dialog; without a window it simply blocks).
#include <chrono>
#include <cstdint>

#include "platform/core/process.h"
#include "platform/core/variant.h"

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

// How long a query may take before the wait service is asked.
inline constexpr std::chrono::milliseconds kQuietWait{2000};

// Waits kQuietWait, then hands over to the services' wait until the handle ends.
void WaitForWorkerThread(const CBrowserServices& services, Waitable& handle, const CString& title = {});

inline constexpr std::int32_t kQueryNotRun = static_cast<std::int32_t>(0x80004005u);  // E_FAIL

struct CellsetQueryResult {
  bool started = false;                // false: no worker thread could be made
  std::int32_t result = kQueryNotRun;  // 0 when the cellset opened
  CString error;                       // the engine's message of a failed query
  pelmaris::core::Variant cellset;     // the ADOMD.Cellset, read on the caller's thread
  bool Succeeded() const { return started && result == 0; }
};

// Opens an ADOMD.Cellset of mdx on the document's cube on a worker thread. The text becomes
// the document's last MDX first.
CellsetQueryResult RunCellsetQuery(CPelmarisReaderDoc& document, const CString& mdx);
