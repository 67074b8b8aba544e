#include "platform/core/wnd_ref.h"

#include <atomic>

namespace pelmaris::core {
namespace {

std::atomic<MessageLoop*> installed_loop{nullptr};

}  // namespace

MessageLoop& MessageLoop::Current() {
  MessageLoop* loop = installed_loop.load();
  return loop ? *loop : GetHeadlessMessageLoop();
}

void MessageLoop::SetCurrent(MessageLoop* loop) { installed_loop.store(loop); }

void HeadlessMessageLoop::Post(std::function<void()> call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

int HeadlessMessageLoop::PumpMessages() {
  int count = 0;
  for (;;) {
    std::function<void()> call;
    {
      std::lock_guard lock(mutex_);
      if (calls_.empty()) return count;
      call = std::move(calls_.front());
      calls_.pop_front();
    }
    call();
    ++count;
  }
}

std::size_t HeadlessMessageLoop::GetPendingCount() const {
  std::lock_guard lock(mutex_);
  return calls_.size();
}

void HeadlessMessageLoop::Clear() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

// Never destroyed: a thread that outlives main (the watch over a desktop opener) may still
// post while the program's statics are torn down.
HeadlessMessageLoop& GetHeadlessMessageLoop() {
  static auto* const loop = new HeadlessMessageLoop;
  return *loop;
}

std::shared_ptr<MessageReceiver> MakeMessageReceiver(CCmdTarget& target) {
  return std::make_shared<MessageReceiver>([&target](UINT message, WPARAM w_param, LPARAM l_param) {
    return target.OnMessage(message, w_param, l_param).value_or(0);
  });
}

}  // namespace pelmaris::core

LRESULT CWndRef::SendMessage(UINT message, WPARAM w_param, LPARAM l_param) const {
  auto receiver = receiver_.lock();
  return receiver ? receiver->Receive(message, w_param, l_param) : 0;
}

bool CWndRef::PostMessage(UINT message, WPARAM w_param, LPARAM l_param) const {
  if (IsNull()) return false;
  pelmaris::core::MessageLoop::Current().Post([receiver = receiver_, message, w_param, l_param] {
    if (auto alive = receiver.lock()) alive->Receive(message, w_param, l_param);
  });
  return true;
}

bool CWndRef::operator==(const CWndRef& other) const {
  return !receiver_.owner_before(other.receiver_) && !other.receiver_.owner_before(receiver_);
}
