#include "platform/core/document.h"

#include <algorithm>
#include <atomic>

#include "platform/core/archive.h"
#include "platform/core/exceptions.h"
#include "platform/core/file.h"
#include "platform/core/ui_services.h"
#include "platform/core/whole_path.h"

namespace pelmaris::core {
namespace {

std::atomic<DocumentHost*> installed_host{nullptr};

// The file name without folder and without its last extension.
CString FileTitle(const CString& path) {
  CString name = path.Mid(path.ReverseFind(u'/') + 1);
  const int point = name.ReverseFind(u'.');
  return point > 0 ? name.Left(point) : name;
}

}  // namespace

DocumentHost* DocumentHost::Current() { return installed_host.load(); }

void DocumentHost::SetCurrent(DocumentHost* host) { installed_host.store(host); }

}  // namespace pelmaris::core

using pelmaris::core::DocumentView;

CDocument::CDocument() {
  ON_COMMAND(ID_FILE_SAVE, [this] { OnFileSave(); });
  ON_COMMAND(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
}

CDocument::~CDocument() = default;

void CDocument::AddView(DocumentView* view) {
  if (view && std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void CDocument::RemoveView(DocumentView* view) { std::erase(views_, view); }

DocumentView* CDocument::FindView(std::string_view view_class) const {
  auto found = std::find_if(views_.begin(), views_.end(),
                            [view_class](const DocumentView* view) { return view->GetViewClassName() == view_class; });
  return found == views_.end() ? nullptr : *found;
}

CWndRef CDocument::GetViewWnd(std::string_view view_class) const {
  const DocumentView* view = FindView(view_class);
  return view ? view->GetWndRef() : CWndRef();
}

void CDocument::UpdateAllViews(CCmdTarget* sender, LPARAM hint, void* hint_object) {
  // A view may add or remove views while it updates; the copy keeps the walk valid.
  const std::vector<DocumentView*> views = views_;
  for (DocumentView* view : views) {
    if (static_cast<CCmdTarget*>(view) == sender) continue;
    if (std::find(views_.begin(), views_.end(), view) == views_.end()) continue;
    view->OnUpdate(sender, hint, hint_object);
  }
}

void CDocument::SetPathName(const CString& path, bool add_to_recent) {
  path_name_ = pelmaris::core::WholePath(path);
  SetTitle(pelmaris::core::FileTitle(path_name_));
  auto* host = pelmaris::core::DocumentHost::Current();
  if (add_to_recent && host) host->AddToRecentFileList(path_name_);
}

void CDocument::SetTitle(const CString& title) {
  title_ = title;
  if (title_listener_) title_listener_(title_);
}

bool CDocument::OnNewDocument() {
  DeleteContents();
  SetModifiedFlag(false);
  path_name_.Empty();
  SetTitle(u"Untitled");
  return true;
}

void CDocument::Serialize(CArchive&) {}

bool CDocument::OnOpenDocument(const CString& path) {
  if (trial_) {
    const bool readable = trial_->ReadFile(path);
    trial_->DeleteContents();
    if (!readable) return false;
  }
  return ReadFile(path);
}

bool CDocument::ReadFile(const CString& path) {
  CFile file;
  CFileException open_error;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &open_error)) {
    AfxMessageBox(open_error.GetErrorMessage(), MB_OK | MB_ICONERROR);
    return false;
  }
  DeleteContents();
  SetModifiedFlag(true);  // half-read contents must not pass for a saved document
  try {
    CWaitCursor wait;
    // As in MFC, an empty file is an empty document.
    if (file.GetLength() > 0) {
      CArchive ar(&file, CArchive::load);
      Serialize(ar);
      ar.Close();
    }
    file.Close();
  } catch (const CException& error) {
    file.Abort();
    DeleteContents();
    if (!dynamic_cast<const CUserException*>(&error)) AfxMessageBox(error.GetErrorMessage(), MB_OK | MB_ICONERROR);
    return false;
  }
  SetModifiedFlag(false);
  return true;
}

bool CDocument::OnSaveDocument(const CString& path) {
  try {
    CWaitCursor wait;
    pelmaris::core::StoreArchiveFile(path, [this](CArchive& ar) { Serialize(ar); }, GetSaveFileMode());
  } catch (const CException& error) {
    if (!dynamic_cast<const CUserException*>(&error)) AfxMessageBox(error.GetErrorMessage(), MB_OK | MB_ICONERROR);
    return false;
  }
  SetModifiedFlag(false);
  return true;
}

bool CDocument::SaveModified() {
  if (!IsModified()) return true;
  CString question;
  question.Format(u"Save changes to %s?", title_.GetString());
  switch (AfxMessageBox(question, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDYES:
      return DoFileSave();
    case IDNO:
      return true;
    default:
      return false;
  }
}

bool CDocument::DoFileSave() { return DoSave(path_name_); }

bool CDocument::SaveBeforeScheduling(const CString& question) {
  if (!path_name_.IsEmpty() && !modified_) return true;
  if (AfxMessageBox(question, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return false;
  return DoFileSave() && !path_name_.IsEmpty();
}

bool CDocument::DoSave(const CString& path, bool replace) {
  CString target = path;
  if (target.IsEmpty()) {
    auto* host = pelmaris::core::DocumentHost::Current();
    const auto chosen = host ? host->PromptSaveFileName(*this, title_) : std::nullopt;
    if (!chosen || chosen->IsEmpty()) return false;
    target = *chosen;
  }
  if (!OnSaveDocument(target)) return false;
  if (replace) SetPathName(target);
  return true;
}
