#pragma once
// Command maps and update handlers with MFC's shape, in plain C++. A target registers its
// handlers in its constructor:
//
//   CTarnwickDoc::CTarnwickDoc() {
//     ON_COMMAND(ID_REMOVE_QUERY, &CTarnwickDoc::OnRemoveQuery);
//     ON_UPDATE_COMMAND_UI(ID_REMOVE_QUERY, &CTarnwickDoc::OnUpdateRemoveQuery);
//     ON_COMMAND_RANGE(ID_FIRST, ID_LAST, &CMainFrame::OnSelectQuery);
//     ON_MESSAGE(WM_UPDATE_PREVIEW, &CContentsView::OnUpdatePreview);
//   }
//
// The window layer routes a command along a chain of targets (view, document, frame, app);
// the first target with a handler wins.
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/window_types.h"

// What an update handler can change on a menu item, ribbon button or dialog control. The
// window layer implements it for its items; RecordedCmdUI keeps the answers for tests and
// for code that asks before it builds a menu.
class CCmdUI {
 public:
  explicit CCmdUI(UINT id = 0) : m_nID(id) {}
  virtual ~CCmdUI() = default;

  virtual void Enable(bool on = true) = 0;
  // 0 unchecked, 1 checked, 2 indeterminate.
  virtual void SetCheck(int check = 1) = 0;
  virtual void SetText(const CString& text) = 0;

  UINT m_nID;
};

class RecordedCmdUI final : public CCmdUI {
 public:
  explicit RecordedCmdUI(UINT id) : CCmdUI(id) {}

  void Enable(bool on = true) override { enabled = on; }
  void SetCheck(int value = 1) override { check = value; }
  void SetText(const CString& value) override { text = value; }

  std::optional<bool> enabled;  // unset: no handler said anything
  std::optional<int> check;
  std::optional<CString> text;
};

class CCmdTarget {
 public:
  using CommandHandler = std::function<void()>;
  using RangeHandler = std::function<void(UINT id)>;
  using UpdateHandler = std::function<void(CCmdUI& cmd_ui)>;
  using MessageHandler = std::function<LRESULT(WPARAM w_param, LPARAM l_param)>;

  CCmdTarget() = default;
  virtual ~CCmdTarget() = default;
  // Handlers capture `this`: a copy would call the original.
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;

  // Runs the command handler for id; false when this target has none.
  virtual bool OnCommand(UINT id);
  // Runs the update handler for cmd_ui.m_nID. A target with a command handler but no update
  // handler enables the item (as MFC does). False when this target has neither.
  virtual bool OnUpdateCommand(CCmdUI& cmd_ui);
  // Runs the handler of a window message; nullopt when this target has none. WM_COMMAND
  // goes to OnCommand with the id in the low word of w_param.
  virtual std::optional<LRESULT> OnMessage(UINT message, WPARAM w_param, LPARAM l_param);

  bool HasCommandHandler(UINT id) const;

 protected:
  void ON_COMMAND(UINT id, CommandHandler handler);
  void ON_COMMAND_RANGE(UINT first, UINT last, RangeHandler handler);
  void ON_UPDATE_COMMAND_UI(UINT id, UpdateHandler handler);
  void ON_UPDATE_COMMAND_UI_RANGE(UINT first, UINT last, UpdateHandler handler);
  void ON_MESSAGE(UINT message, MessageHandler handler);

  // Member-function forms: ON_COMMAND(ID_X, &CMyClass::OnX).
  template <class T>
  void ON_COMMAND(UINT id, void (T::*member)()) {
    T* self = Self<T>();
    ON_COMMAND(id, CommandHandler([self, member] { (self->*member)(); }));
  }
  template <class T>
  void ON_COMMAND_RANGE(UINT first, UINT last, void (T::*member)(UINT)) {
    T* self = Self<T>();
    ON_COMMAND_RANGE(first, last, RangeHandler([self, member](UINT id) { (self->*member)(id); }));
  }
  template <class T>
  void ON_UPDATE_COMMAND_UI(UINT id, void (T::*member)(CCmdUI*)) {
    T* self = Self<T>();
    ON_UPDATE_COMMAND_UI(id, UpdateHandler([self, member](CCmdUI& ui) { (self->*member)(&ui); }));
  }
  template <class T>
  void ON_UPDATE_COMMAND_UI_RANGE(UINT first, UINT last, void (T::*member)(CCmdUI*)) {
    T* self = Self<T>();
    ON_UPDATE_COMMAND_UI_RANGE(first, last, UpdateHandler([self, member](CCmdUI& ui) { (self->*member)(&ui); }));
  }
  template <class T>
  void ON_MESSAGE(UINT message, LRESULT (T::*member)(WPARAM, LPARAM)) {
    T* self = Self<T>();
    ON_MESSAGE(message, MessageHandler([self, member](WPARAM w, LPARAM l) { return (self->*member)(w, l); }));
  }

 private:
  template <class T>
  T* Self() {
    return static_cast<T*>(this);
  }

  struct CommandEntry {
    UINT first;
    UINT last;
    RangeHandler handler;
  };
  struct UpdateEntry {
    UINT first;
    UINT last;
    UpdateHandler handler;
  };
  struct MessageEntry {
    UINT message;
    MessageHandler handler;
  };
  // Searched in registration order: the first entry covering an id handles it.
  std::vector<CommandEntry> commands_;
  std::vector<UpdateEntry> updates_;
  std::vector<MessageEntry> messages_;
};

namespace pelmaris::core {

// Runs the command on the first target of the chain that handles it (null entries are
// skipped). False when none did.
bool RouteCommand(std::span<CCmdTarget* const> chain, UINT id);
// Asks the chain for the item's state; the first target that answers wins. An item no
// target handles is disabled.
void RouteCommandUpdate(std::span<CCmdTarget* const> chain, CCmdUI& cmd_ui);

}  // namespace pelmaris::core
