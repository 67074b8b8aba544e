#pragma once
// A publishing run's turn at one destination. Runs into the same destination take turns under
// a lock (flock on the destination folder itself, or on a shared lock file), waiting a bounded
// time. Before it makes any file beside the published ones, a run writes a record of its own
// naming its targets; a record found by the run that holds the lock belongs to a run that died,
// whose files beside those targets are cleared.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/cstring.h"

class PublishingTurn {
 public:
  // The records are folder/name.<run>.run; the lock is on the folder itself, or with a lock
  // file, on folder/name.lock.
  enum class Lock { folder, file };
  PublishingTurn(std::string folder, std::string name, Lock lock);
  ~PublishingTurn();
  PublishingTurn(const PublishingTurn&) = delete;
  PublishingTurn& operator=(const PublishingTurn&) = delete;

  // Waits up to wait for the lock; false with the reason.
  bool Take(std::chrono::milliseconds wait, CString& error);
  // For every dead run's record: remove gets that run and its targets, beside which its files
  // have BesideName's names (never a user's file); the record goes once remove says they are
  // gone. Only records of this user are read.
  void RemoveLeftovers(const std::function<bool(const CString& run, const std::vector<CString>& targets)>& remove);
  // Writes this run's record of its targets; false with the reason.
  bool Record(const CString& run, const std::vector<CString>& targets, CString& error);

  // The hidden name beside path that a run's file of this kind ("new", "old") has. A name too
  // long to take the additions keeps its start and a hash of the whole.
  static CString BesideName(const CString& path, const CString& run, const char* kind);

 private:
  std::string LockPath() const;
  std::string RecordPath(const std::string& run) const;

  std::string m_folder;
  std::string m_name;
  Lock m_lock;
  int m_fd = -1;
  std::string m_record;
};
