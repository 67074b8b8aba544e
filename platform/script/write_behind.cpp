#include "platform/script/write_behind.h"

#include <utility>

namespace pelmaris::script {
namespace {

// Chunks waiting at most: bounds the memory a slow disk can make the script fill.
constexpr std::size_t kMaxQueued = 2;

}  // namespace

WriteBehind::WriteBehind(std::FILE* file) : file_(file), thread_([this] { Run(); }) {}

WriteBehind::~WriteBehind() { Finish(); }

bool WriteBehind::Write(std::string& chunk) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return queue_.size() < kMaxQueued; });
  queue_.push_back(std::move(chunk));
  chunk.clear();
  if (!spare_.empty()) {
    chunk = std::move(spare_.back());
    spare_.pop_back();
  }
  changed_.notify_all();
  return !failed_;
}

bool WriteBehind::Finish() {
  if (!thread_.joinable()) return !failed_;
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  changed_.notify_all();
  thread_.join();
  return !failed_;
}

void WriteBehind::Run() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [&] { return !queue_.empty() || finishing_; });
    if (queue_.empty()) return;
    std::string chunk = std::move(queue_.front());
    queue_.pop_front();
    const bool skip = failed_;  // after a failed write the file is short already: drop the rest
    lock.unlock();
    const bool written = skip || std::fwrite(chunk.data(), 1, chunk.size(), file_) == chunk.size();
    chunk.clear();
    lock.lock();
    failed_ = failed_ || !written;
    spare_.push_back(std::move(chunk));
    changed_.notify_all();
  }
}

}  // namespace pelmaris::script
