#pragma once
// A designer document with views that record what reaches them, for the shell's tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "designer/cube_build/tests/build_fixtures.h"
#include "designer/shell/ShellIds.h"
#include "platform/core/document.h"
#include "platform/core/wnd_ref.h"

struct RecordedMessage {
  std::string view;
  UINT message;
  WPARAM w_param;
  LPARAM l_param;

  bool operator==(const RecordedMessage&) const = default;
};

inline void PrintTo(const RecordedMessage& message, std::ostream* out) {
  *out << message.view << " " << message.message << "(" << message.w_param << "," << message.l_param << ")";
}

// A view of the given class: records its updates and every message it gets.
class RecordingView : public pelmaris::core::DocumentView {
 public:
  RecordingView(std::string view_class, std::vector<RecordedMessage>* messages)
      : class_(std::move(view_class)), messages_(messages) {
    receiver_ = std::make_shared<pelmaris::core::MessageReceiver>([this](UINT message, WPARAM w, LPARAM l) {
      messages_->push_back({class_, message, w, l});
      return LRESULT{0};
    });
  }
  void OnUpdate(CCmdTarget* sender, LPARAM hint, void*) override { updates.push_back({sender, hint}); }
  std::string_view GetViewClassName() const override { return class_; }
  CWndRef GetWndRef() const override { return CWndRef(receiver_); }

  std::vector<std::pair<CCmdTarget*, LPARAM>> updates;

 private:
  std::string class_;
  std::vector<RecordedMessage>* messages_;
  std::shared_ptr<pelmaris::core::MessageReceiver> receiver_;
};

// Delivers what was posted so far.
inline void PumpPosted() { pelmaris::core::GetHeadlessMessageLoop().PumpMessages(); }
