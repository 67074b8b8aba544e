#pragma once
// The UI services of the windowed programs: real message boxes parented on the topmost modal
// dialog, the busy cursor, the clipboard, and file dialogs. In test mode boxes and file
// dialogs answer from queues (the default button, or cancel, when a queue is empty) and are
// recorded, so tests can drive commands that ask the user.
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <wx/string.h>
#include <wx/window.h>

#include "platform/core/ui_services.h"

namespace pelmaris::ui {

class WindowedUiServices final : public core::UiServices {
 public:
  struct Message {
    CString text;
    CString caption;
    unsigned style = 0;
    int answer = 0;
  };
  struct FileRequest {
    bool open = true;
    wxString title;
    wxString wildcard;
    wxString default_name;
    wxString default_extension;  // added to a chosen name that has none
    bool overwrite_prompt = true;  // saving: ask before an existing file is chosen
  };

  // From any thread: other threads wait while the UI thread shows the box.
  int MessageBox(const CString& text, const CString& caption, unsigned style) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  CString GetClipboardText() override;
  bool SetClipboardText(const CString& text) override;

  // A named format ("PELMARIS_CLIPBOARD_FORMAT") holding bytes; nothing when absent.
  bool SetClipboardData(const wxString& format, const std::string& bytes);
  std::optional<std::string> GetClipboardData(const wxString& format);
  // HTML together with its plain text, for programs that paste either.
  bool SetClipboardHtml(const wxString& html, const wxString& text);

  // A file chosen by the user (an existing one to open, or a name to save); nothing on Cancel.
  std::optional<wxString> ChooseFile(const FileRequest& request, wxWindow* parent = nullptr);

  // Test mode: boxes and file dialogs are not shown; answers come from the queues.
  void SetTestMode(bool on);
  void QueueAnswer(int answer);
  void QueueFileAnswer(std::optional<wxString> path);
  std::vector<Message> GetMessages() const;
  std::vector<FileRequest> GetFileRequests() const;
  void ClearMessages();
  int GetWaitCursorDepth() const { return wait_depth_; }

  // The window a box belongs to: the topmost modal dialog, else the main window.
  static wxWindow* BoxParent();

 private:
  int ShowBox(const CString& text, const CString& caption, unsigned style);

  mutable std::mutex mutex_;
  bool test_mode_ = false;
  std::deque<int> answers_;
  std::deque<std::optional<wxString>> file_answers_;
  std::vector<Message> messages_;
  std::vector<FileRequest> file_requests_;
  int wait_depth_ = 0;
};

}  // namespace pelmaris::ui
