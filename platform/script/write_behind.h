#pragma once
// Writes chunks of bytes to a file on a thread of its own, so that a script writing a large
// file works out its next rows while the last ones go to disk. A failed write shows at the
// next Write or at Finish.
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pelmaris::script {

class WriteBehind {
 public:
  // The file stays the caller's; only this writes to it until Finish.
  explicit WriteBehind(std::FILE* file);
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Queues the chunk's bytes and hands back an empty buffer to fill next; waits while a few
  // chunks are already queued. False once a write has failed.
  bool Write(std::string& chunk);
  // Waits until every queued byte is written; false when any write failed.
  bool Finish();

 private:
  void Run();

  std::FILE* file_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  std::vector<std::string> spare_;  // written buffers, kept for their capacity
  bool failed_ = false;
  bool finishing_ = false;
  std::thread thread_;
};

}  // namespace pelmaris::script
