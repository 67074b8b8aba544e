#pragma once
// What non-window code asks of the user interface: message boxes, the wait cursor and the
// clipboard's text. The windowed programs install their implementation at start-up; until
// then (and in unattended runs and tests) the headless one answers.
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/core/cstring.h"

// Message box styles and results with MFC's names and Windows' values.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_ICONHAND = 0x10;
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONSTOP = 0x10;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONASTERISK = 0x40;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_DEFBUTTON1 = 0x0;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;
constexpr unsigned MB_APPLMODAL = 0x0;
constexpr unsigned MB_SYSTEMMODAL = 0x1000;
constexpr unsigned MB_TASKMODAL = 0x2000;
constexpr unsigned MB_SETFOREGROUND = 0x10000;
constexpr unsigned MB_TOPMOST = 0x40000;
constexpr unsigned MB_TYPEMASK = 0xF;
constexpr unsigned MB_ICONMASK = 0xF0;
constexpr unsigned MB_DEFMASK = 0xF00;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

namespace pelmaris::core {

class UiServices {
 public:
  virtual ~UiServices() = default;

  // Shows the text and returns the button chosen (IDOK, IDYES ...).
  virtual int MessageBox(const CString& text, const CString& caption, unsigned style) = 0;
  // Nested begin/end pairs: the cursor is back to normal after the last end.
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;
  // Empty when the clipboard holds no text.
  virtual CString GetClipboardText() = 0;
  virtual bool SetClipboardText(const CString& text) = 0;

  // The instance in use; the headless one until a program installs its own. The installed
  // object must outlive its use; nullptr goes back to the headless one.
  static UiServices& Current();
  static void SetCurrent(UiServices* services);

  // The caption of AfxMessageBox (the program's name).
  static void SetApplicationName(const CString& name);
  static CString GetApplicationName();
};

// The button a box of this style answers with when nobody is asked (its default button).
int DefaultMessageBoxAnswer(unsigned style);

// Logs every message and never blocks: answers come from a queue that tests fill, else the
// default button.
class HeadlessUiServices final : public UiServices {
 public:
  struct Message {
    CString text;
    CString caption;
    unsigned style = 0;
    int answer = 0;
  };
  // Receives each message as one UTF-8 entry (no line end).
  using LogSink = std::function<void(std::string_view entry)>;

  HeadlessUiServices();

  int MessageBox(const CString& text, const CString& caption, unsigned style) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  CString GetClipboardText() override;
  bool SetClipboardText(const CString& text) override;

  // Where messages go; stderr until set. An empty sink goes back to stderr.
  void SetLogSink(LogSink sink);
  // Appends each message to a file as a UTF-8 line ending in CR LF.
  void SetLogFile(const CString& path);

  void QueueAnswer(int answer);
  std::vector<Message> GetMessages() const;
  void ClearMessages();
  int GetWaitCursorDepth() const;

 private:
  mutable std::mutex mutex_;
  LogSink sink_;
  std::deque<int> answers_;
  std::vector<Message> messages_;
  CString clipboard_;
  int wait_depth_ = 0;
};

// The one headless instance that Current() falls back to.
HeadlessUiServices& GetHeadlessUiServices();

}  // namespace pelmaris::core

// MFC's AfxMessageBox: the program's name as caption.
int AfxMessageBox(const CString& text, unsigned style = MB_OK);

// MFC's CWaitCursor: the wait cursor for the object's lifetime.
class CWaitCursor {
 public:
  CWaitCursor() { pelmaris::core::UiServices::Current().BeginWaitCursor(); }
  ~CWaitCursor() { pelmaris::core::UiServices::Current().EndWaitCursor(); }
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;
};
