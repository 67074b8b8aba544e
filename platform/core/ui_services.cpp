#include "platform/core/ui_services.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>

namespace pelmaris::core {
namespace {

std::atomic<UiServices*> g_current{nullptr};

std::mutex& NameMutex() {
  static std::mutex mutex;
  return mutex;
}

CString& ApplicationName() {
  static CString name;
  return name;
}

// The buttons of each box type, in order; the default button picks one of them.
struct ButtonSet {
  int buttons[3];
  int count;
};

ButtonSet ButtonsOf(unsigned style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, IDCANCEL, 0}, 2};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, IDRETRY, IDIGNORE}, 3};
    case MB_YESNOCANCEL: return {{IDYES, IDNO, IDCANCEL}, 3};
    case MB_YESNO: return {{IDYES, IDNO, 0}, 2};
    case MB_RETRYCANCEL: return {{IDRETRY, IDCANCEL, 0}, 2};
    default: return {{IDOK, 0, 0}, 1};
  }
}

const char* IconWord(unsigned style) {
  switch (style & MB_ICONMASK) {
    case MB_ICONERROR: return "error";
    case MB_ICONQUESTION: return "question";
    case MB_ICONWARNING: return "warning";
    case MB_ICONINFORMATION: return "information";
    default: return "message";
  }
}

const char* AnswerWord(int answer) {
  switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "?";
  }
}

}  // namespace

UiServices& UiServices::Current() {
  UiServices* current = g_current.load();
  return current ? *current : GetHeadlessUiServices();
}

void UiServices::SetCurrent(UiServices* services) { g_current.store(services); }

void UiServices::SetApplicationName(const CString& name) {
  std::lock_guard lock(NameMutex());
  ApplicationName() = name;
}

CString UiServices::GetApplicationName() {
  std::lock_guard lock(NameMutex());
  return ApplicationName();
}

int DefaultMessageBoxAnswer(unsigned style) {
  ButtonSet set = ButtonsOf(style);
  int index = static_cast<int>((style & MB_DEFMASK) >> 8);
  // Windows falls back to the first button when the default names one the box lacks.
  return set.buttons[index < set.count ? index : 0];
}

HeadlessUiServices::HeadlessUiServices() = default;

int HeadlessUiServices::MessageBox(const CString& text, const CString& caption, unsigned style) {
  std::lock_guard lock(mutex_);
  int answer = DefaultMessageBoxAnswer(style);
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  messages_.push_back({text, caption, style, answer});
  std::string entry = caption.ToUtf8() + " (" + IconWord(style) + "): " + text.ToUtf8();
  if ((style & MB_TYPEMASK) != MB_OK) entry += std::string(" -> ") + AnswerWord(answer);
  if (sink_) {
    sink_(entry);
  } else {
    std::fprintf(stderr, "%s\n", entry.c_str());
  }
  return answer;
}

void HeadlessUiServices::BeginWaitCursor() {
  std::lock_guard lock(mutex_);
  ++wait_depth_;
}

void HeadlessUiServices::EndWaitCursor() {
  std::lock_guard lock(mutex_);
  if (wait_depth_ > 0) --wait_depth_;
}

CString HeadlessUiServices::GetClipboardText() {
  std::lock_guard lock(mutex_);
  return clipboard_;
}

bool HeadlessUiServices::SetClipboardText(const CString& text) {
  std::lock_guard lock(mutex_);
  clipboard_ = text;
  return true;
}

void HeadlessUiServices::SetLogSink(LogSink sink) {
  std::lock_guard lock(mutex_);
  sink_ = std::move(sink);
}

void HeadlessUiServices::SetLogFile(const CString& path) {
  std::string file = path.ToUtf8();
  SetLogSink([file](std::string_view entry) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << entry << "\r\n";
    // A log that cannot be written must not hide the message itself.
    if (!out) std::fprintf(stderr, "%.*s\n", static_cast<int>(entry.size()), entry.data());
  });
}

void HeadlessUiServices::QueueAnswer(int answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

std::vector<HeadlessUiServices::Message> HeadlessUiServices::GetMessages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

void HeadlessUiServices::ClearMessages() {
  std::lock_guard lock(mutex_);
  messages_.clear();
  answers_.clear();
}

int HeadlessUiServices::GetWaitCursorDepth() const {
  std::lock_guard lock(mutex_);
  return wait_depth_;
}

HeadlessUiServices& GetHeadlessUiServices() {
  static HeadlessUiServices services;
  return services;
}

}  // namespace pelmaris::core

int AfxMessageBox(const CString& text, unsigned style) {
  using pelmaris::core::UiServices;
  return UiServices::Current().MessageBox(text, UiServices::GetApplicationName(), style);
}
