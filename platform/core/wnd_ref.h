#pragma once
// How system code reaches a window without knowing the toolkit: a window owns a
// MessageReceiver; others hold a CWndRef on it. SendMessage calls the window at once;
// PostMessage queues the call on the current MessageLoop, and posted messages arrive in the
// order they were posted. A handle whose window is gone (or that never had one) is null:
// sends answer 0 and posts are dropped.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/core/cmd_target.h"
#include "platform/core/window_types.h"

namespace pelmaris::core {

// The UI thread's queue of calls. The windowed programs install one that runs each call from
// their event loop (inside the handler wrapper); until then the headless loop below keeps
// them for a test or an unattended run to pump.
class MessageLoop {
 public:
  virtual ~MessageLoop() = default;
  // Safe from any thread; the call runs later on the UI thread, after every earlier call.
  virtual void Post(std::function<void()> call) = 0;

  static MessageLoop& Current();
  // The installed object must outlive its use; nullptr goes back to the headless loop.
  static void SetCurrent(MessageLoop* loop);
};

class HeadlessMessageLoop final : public MessageLoop {
 public:
  void Post(std::function<void()> call) override;
  // Runs queued calls, including the ones they post, until none is left; the number run.
  int PumpMessages();
  std::size_t GetPendingCount() const;
  // Forgets every queued call (a test starting afresh).
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> calls_;
};

HeadlessMessageLoop& GetHeadlessMessageLoop();

// The receiving end of a window. Owned by the window through a shared_ptr; dropping it
// makes every CWndRef on it null.
class MessageReceiver {
 public:
  using Handler = std::function<LRESULT(UINT message, WPARAM w_param, LPARAM l_param)>;
  explicit MessageReceiver(Handler handler) : handler_(std::move(handler)) {}

  LRESULT Receive(UINT message, WPARAM w_param, LPARAM l_param) { return handler_(message, w_param, l_param); }

 private:
  Handler handler_;
};

// A receiver that hands messages to a target's message map (0 for unhandled ones).
std::shared_ptr<MessageReceiver> MakeMessageReceiver(CCmdTarget& target);

}  // namespace pelmaris::core

class CWndRef {
 public:
  CWndRef() = default;
  explicit CWndRef(std::weak_ptr<pelmaris::core::MessageReceiver> receiver) : receiver_(std::move(receiver)) {}

  bool IsNull() const { return receiver_.expired(); }
  explicit operator bool() const { return !IsNull(); }

  // A direct call; 0 when the window is missing.
  LRESULT SendMessage(UINT message, WPARAM w_param = 0, LPARAM l_param = 0) const;
  // Queued; false when the window is missing. A window that goes before the message is
  // delivered does not get it.
  bool PostMessage(UINT message, WPARAM w_param = 0, LPARAM l_param = 0) const;

  bool operator==(const CWndRef& other) const;

 private:
  std::weak_ptr<pelmaris::core::MessageReceiver> receiver_;
};
