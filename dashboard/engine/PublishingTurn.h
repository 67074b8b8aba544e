#pragma once
// A publishing run's turn at one destination. Runs into the same destination take turns, whoever
// runs them, waiting a bounded time: in a shared folder of root's (sticky bit) each user has a
// lock file of the destination's, which only that user may remove, and a run locks its user's
// and every other user's there, in the order of their user ids; any two runs then share a lock.
// Another user can hold a run up only until the wait ends, and is then named. Before it makes
// any file beside the published ones, a run writes a record of its own naming its files, in the
// user's own folder; a record found by the run that holds the turn belongs to a run that died,
// whose files are cleared from it.
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dashboard/engine/UniqueFd.h"
#include "platform/core/cstring.h"

struct stat;

class PublishingTurn {
 public:
  // One published file of a run and the names of its staged file and backup beside it: base
  // names in the destination folder, or for a file reached through a link, the whole path of
  // its target and the names beside that; and once the staged file is made, what it is
  // (Identity), so that only that very file is ever taken for the run's.
  struct File {
    CString target;
    CString staged;
    CString backup;
    CString placed = {};
  };

  // The records are folder/name.<run>.run; the locks are locks/name.<user id>.lock.
  PublishingTurn(std::string folder, std::string name, std::string locks = SharedLockFolder());
  ~PublishingTurn();
  PublishingTurn(const PublishingTurn&) = delete;
  PublishingTurn& operator=(const PublishingTurn&) = delete;

  // Waits up to wait for the lock; false with the reason.
  bool Take(std::chrono::milliseconds wait, CString& error);
  // For every dead run's record of this user: remove gets that run and its files, and says
  // whether they are cleared (text gets what it left); the record goes once they are. A record
  // of another user, too large, or naming anything but the names a run gives its files in the
  // destination itself is left as it is and named in text. False when a dead run's files could
  // not be cleared.
  bool RemoveLeftovers(const std::function<bool(const CString& run, const std::vector<File>& files, CString& text)>& remove,
                       CString& text);
  // Writes this run's record of its files; false with the reason.
  bool Record(const CString& run, const std::vector<File>& files, CString& error);
  // Adds the fresh names one of them takes when a name was taken, or what its staged file is
  // once made (an entry of the same names given again); false with the reason.
  bool Add(const File& file, CString& error);
  // Leaves the record when the turn ends, for the next run to clear this run's files as a dead
  // run's.
  void KeepRecord() { m_record.clear(); }

  // The hidden name beside path that a run's file of this kind ("new", "old") has. A name too
  // long to take the additions keeps its start and a hash of the whole.
  static CString BesideName(const CString& path, const CString& run, const char* kind);
  // The run tag for a fresh name beside a target, when the usual one is taken.
  static CString FreshTag(const CString& run);
  // A name that a run publishes and records: one part, no control character nor line or
  // paragraph separator, none of "." and "..".
  static bool IsPublishableName(const CString& name);
  // The user's own folder of records (0700, in the user's data folder, which a scheduled run's
  // line restores as it does no TMPDIR); false with the reason.
  static bool OwnFolder(std::string& folder, CString& error);
  // The system's folder of locks that every user may take, root's and shared (sticky bit).
  static std::string SharedLockFolder();
  // What a file is, as a record keeps it: its device and inode.
  static CString Identity(const struct stat& info);

  static constexpr std::size_t kMaxRecordBytes = 1 << 20;

 private:
  std::string LockPath(unsigned long long user) const;
  std::string RecordPath(const std::string& run) const;
  bool OpenLocks(CString& error);
  bool TakeLocks(std::chrono::milliseconds wait, CString& error);

  std::string m_folder;
  std::string m_name;
  std::string m_locks;
  // Held: this user's lock and every other user's, in the order of their user ids.
  std::vector<std::pair<unsigned long long, UniqueFd>> m_held;
  std::string m_record;
};
