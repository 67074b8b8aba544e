/*
 * Shows message boxes and file dialogs, exchanges data with the clipboard and nests the wait
 * cursor. A box style is translated into toolkit flags, and the pressed button back into the
 * caller's answer code; the helpers for both directions must agree on which toolkit button stands
 * for which answer. In test mode no window opens: boxes and file choices take queued answers and
 * are recorded. mutex_ guards that mode, the queues and the records, but not the wait cursor's
 * depth.
 */
#include "platform/ui/windowed_ui_services.h"

#include <gtk/gtk.h>

#include <future>
#include <string>

#include <wx/app.h>
#include <wx/dataobj.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include "platform/core/whole_path.h"
#include "platform/ui/clipboard_guard.h"
#include "platform/ui/kind_of.h"
#include "platform/ui/message_box_dialog.h"
#include "platform/ui/wx_text.h"

namespace pelmaris::ui {
namespace {

// Abort, Retry and Ignore are carried by Yes, No and Cancel, and Retry and Cancel by Yes and No.
// ShowBox relabels the buttons and AnswerOf maps them back, so a change here needs one there.
long ButtonsOf(unsigned style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return wxOK | wxCANCEL;
    case MB_YESNOCANCEL:
    case MB_ABORTRETRYIGNORE: return wxYES_NO | wxCANCEL;
    case MB_YESNO:
    case MB_RETRYCANCEL: return wxYES_NO;
    default: return wxOK;
  }
}

long IconOf(unsigned style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONERROR: return wxICON_ERROR;
    case MB_ICONQUESTION: return wxICON_QUESTION;
    case MB_ICONWARNING: return wxICON_WARNING;
    case MB_ICONINFORMATION: return wxICON_INFORMATION;
    default: return 0;
  }
}

// Names the toolkit button that carries the wanted one: the second button of a Retry/Cancel box is
// No, so it gives wxNO_DEFAULT, not wxCANCEL_DEFAULT. With 0 the toolkit's own default holds, also
// when the style asks for a third button the box does not have.
long DefaultOf(unsigned style) {
  const unsigned type = style & MB_TYPEMASK;
  const unsigned which = style & MB_DEFMASK;
  if (which == MB_DEFBUTTON2) {
    if (type == MB_OKCANCEL) return wxCANCEL_DEFAULT;
    if (type == MB_YESNO || type == MB_YESNOCANCEL || type == MB_RETRYCANCEL || type == MB_ABORTRETRYIGNORE) return wxNO_DEFAULT;
  }
  if (which == MB_DEFBUTTON3 && (type == MB_YESNOCANCEL || type == MB_ABORTRETRYIGNORE)) return wxCANCEL_DEFAULT;
  return 0;
}

// The button that Escape and the window's close button press: the box's negative answer, never
// one that confirms.
int NegativeOf(unsigned style) {
  switch (style & MB_TYPEMASK) {
    case MB_OK: return wxID_OK;
    case MB_YESNO:
    case MB_RETRYCANCEL: return wxID_NO;
    case MB_ABORTRETRYIGNORE: return wxID_YES;  // Abort
    default: return wxID_CANCEL;
  }
}

// The type is tested before the button because one id has several meanings: wxID_NO is IDRETRY in
// an Abort/Retry/Ignore box, IDCANCEL in a Retry/Cancel box and IDNO in a Yes/No box.
int AnswerOf(unsigned style, int wx_answer) {
  const unsigned type = style & MB_TYPEMASK;
  if (type == MB_RETRYCANCEL) return wx_answer == wxID_YES ? IDRETRY : IDCANCEL;
  if (type == MB_ABORTRETRYIGNORE) {
    if (wx_answer == wxID_YES) return IDABORT;
    if (wx_answer == wxID_NO) return IDRETRY;
    return IDIGNORE;
  }
  switch (wx_answer) {
    case wxID_YES: return IDYES;
    case wxID_NO: return IDNO;
    case wxID_OK: return IDOK;
    default:
      // A box ended by other means than its buttons gives its negative answer.
      if (type == MB_YESNO) return IDNO;
      if (type == MB_OK) return IDOK;
      return IDCANCEL;
  }
}

// With extension "cub", "part" becomes "part.cub". Any extension already there is kept, so
// "part.v2" stays as it is.
wxString WithDefaultExtension(const wxString& path, const wxString& extension) {
  if (extension.empty() || wxFileName(path).HasExt()) return path;
  return path + "." + extension;
}

}  // namespace

wxWindow* WindowedUiServices::BoxParent() {
  wxWindow* parent = nullptr;
  for (wxWindow* top : wxTopLevelWindows) {
    auto* dialog = KindOf<wxDialog>(top);
    // The search goes on after a match, so of several nested modal dialogs the last in the list
    // becomes the parent. The result is null when there is neither a dialog nor a top window.
    if (dialog && dialog->IsModal() && dialog->IsShown()) parent = dialog;
  }
  if (!parent && wxTheApp) parent = wxTheApp->GetTopWindow();
  return parent;
}

int WindowedUiServices::MessageBox(const CString& text, const CString& caption, unsigned style) {
  if (wxThread::IsMain()) return ShowBox(text, caption, style);
  std::promise<int> answer;
  std::future<int> result = answer.get_future();
  // Windows may be used on the main thread only, so a worker hands the box over and waits. The
  // references into this frame stay valid because get() blocks until the answer is set. The main
  // thread must be running its event loop, not waiting for this worker, or the answer never comes.
  wxTheApp->CallAfter([&] { answer.set_value(ShowBox(text, caption, style)); });
  return result.get();
}

int WindowedUiServices::ShowBox(const CString& text, const CString& caption, unsigned style) {
  const CString title = caption.IsEmpty() ? GetApplicationName() : caption;
  int answer = 0;
  {
    // The lock ends with this block, before the modal box opens: ShowModal runs events, and a
    // handler that shows another box or reads the messages needs mutex_ too.
    std::lock_guard lock(mutex_);
    if (test_mode_) {
      // Queued answers are used in order and returned unchecked against the style; an empty queue
      // gives the style's default answer.
      answer = answers_.empty() ? core::DefaultMessageBoxAnswer(style) : answers_.front();
      if (!answers_.empty()) answers_.pop_front();
      messages_.push_back({text, title, style, answer});
      return answer;
    }
  }
  MessageBoxDialog box(BoxParent(), ToWx(text), ToWx(title), ButtonsOf(style) | IconOf(style) | DefaultOf(style));
  const unsigned type = style & MB_TYPEMASK;
  if (type == MB_RETRYCANCEL) box.SetYesNoLabels("&Retry", "Cancel");
  if (type == MB_ABORTRETRYIGNORE) box.SetYesNoCancelLabels("&Abort", "&Retry", "&Ignore");
  box.SetEscapeId(NegativeOf(style));
  answer = AnswerOf(style, box.ShowModal());
  std::lock_guard lock(mutex_);
  messages_.push_back({text, title, style, answer});
  return answer;
}

void WindowedUiServices::BeginWaitCursor() {
  // Calls nest: only the outermost pair changes the cursor, and an end without a begin is ignored.
  if (wait_depth_++ == 0) wxBeginBusyCursor();
}

void WindowedUiServices::EndWaitCursor() {
  if (wait_depth_ == 0) return;
  if (--wait_depth_ == 0) wxEndBusyCursor();
}

CString WindowedUiServices::GetClipboardText() {
  pelmaris::ui::ClipboardGuard locker;
  if (!locker || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) return {};
  wxTextDataObject data;
  if (!wxTheClipboard->GetData(data)) return {};
  return ToCString(data.GetText());
}

bool WindowedUiServices::SetClipboardText(const CString& text) {
  pelmaris::ui::ClipboardGuard locker;
  if (!locker) return false;
  // The clipboard takes ownership of the data object, so it must be made with new and not deleted
  // here.
  return wxTheClipboard->SetData(new wxTextDataObject(ToWx(text)));
}

bool WindowedUiServices::SetClipboardData(const wxString& format, const std::string& bytes) {
  pelmaris::ui::ClipboardGuard locker;
  if (!locker) return false;
  auto* data = new wxCustomDataObject(wxDataFormat(format));
  data->SetData(bytes.size(), bytes.data());
  return wxTheClipboard->SetData(data);
}

std::optional<std::string> WindowedUiServices::GetClipboardData(const wxString& format) {
  pelmaris::ui::ClipboardGuard locker;
  const wxDataFormat data_format(format);
  if (!locker || !wxTheClipboard->IsSupported(data_format)) return std::nullopt;
  wxCustomDataObject data(data_format);
  if (!wxTheClipboard->GetData(data)) return std::nullopt;
  // The length is passed along, so zero bytes inside the data survive.
  return std::string(static_cast<const char*>(data.GetData()), data.GetSize());
}

bool WindowedUiServices::SetClipboardHtml(const wxString& html, const wxString& text) {
  pelmaris::ui::ClipboardGuard locker;
  if (!locker) return false;
  auto* data = new wxDataObjectComposite;
  // Both forms are offered at once, with HTML marked as preferred; a program that takes only plain
  // text gets the second. The composite owns the objects added to it.
  data->Add(new wxHTMLDataObject(html), true);
  data->Add(new wxTextDataObject(text));
  return wxTheClipboard->SetData(data);
}

namespace {

// The chosen file's name as the file system holds it.
std::string ChosenBytes(wxFileDialog& dialog) {
  // GTK returns an allocated copy in the file system's encoding, or null when nothing is chosen;
  // it must be released with g_free.
  gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog.GetHandle()));
  std::string bytes = name ? name : "";
  g_free(name);
  return bytes;
}

}  // namespace

std::optional<wxString> WindowedUiServices::ChooseFile(const FileRequest& request, wxWindow* parent) {
  {
    std::lock_guard lock(mutex_);
    if (test_mode_) {
      file_requests_.push_back(request);
      // An empty queue acts like a cancelled dialog, as does a queued answer without a path. The
      // request is recorded either way.
      if (file_answers_.empty()) return std::nullopt;
      std::optional<wxString> answer = file_answers_.front();
      file_answers_.pop_front();
      if (answer) *answer = WithDefaultExtension(*answer, request.default_extension);
      return answer;
    }
  }
  long style = request.open ? wxFD_OPEN | wxFD_FILE_MUST_EXIST : wxFD_SAVE;
  if (!request.open && request.overwrite_prompt) style |= wxFD_OVERWRITE_PROMPT;
  wxFileDialog dialog(parent ? parent : BoxParent(), request.title, wxString(), request.default_name, request.wildcard, style);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  // A name that is not UTF-8 has no text: the dialog's path would be empty, or another file's.
  if (const CString problem = core::NonUtf8PathMessage(ChosenBytes(dialog)); !problem.IsEmpty()) {
    MessageBox(problem, CString(), MB_OK | MB_ICONERROR);
    return std::nullopt;
  }
  return WithDefaultExtension(dialog.GetPath(), request.default_extension);
}

void WindowedUiServices::SetTestMode(bool on) {
  std::lock_guard lock(mutex_);
  test_mode_ = on;
}

void WindowedUiServices::QueueAnswer(int answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

void WindowedUiServices::QueueFileAnswer(std::optional<wxString> path) {
  std::lock_guard lock(mutex_);
  file_answers_.push_back(std::move(path));
}

std::vector<WindowedUiServices::Message> WindowedUiServices::GetMessages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

std::vector<WindowedUiServices::FileRequest> WindowedUiServices::GetFileRequests() const {
  std::lock_guard lock(mutex_);
  return file_requests_;
}

void WindowedUiServices::ClearMessages() {
  std::lock_guard lock(mutex_);
  messages_.clear();
  file_requests_.clear();
  // Unused answers go as well, so that they cannot reach a later box. Test mode itself stays as it
  // was.
  answers_.clear();
  file_answers_.clear();
}

}  // namespace pelmaris::ui
