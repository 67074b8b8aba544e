#include "platform/ui/single_doc_template.h"

#include "platform/core/whole_path.h"
#include "platform/ui/frame_wnd_ex.h"
#include "platform/ui/view.h"

namespace pelmaris::ui {

CSingleDocTemplate::CSingleDocTemplate(UINT resource_id, DocumentFactory make_document, FrameFactory make_frame)
    : resource_id_(resource_id), make_document_(std::move(make_document)), make_frame_(std::move(make_frame)) {}

CSingleDocTemplate::~CSingleDocTemplate() {
  if (!frame_) return;
  frame_->Unbind(wxEVT_DESTROY, &CSingleDocTemplate::OnFrameDestroy, this);
  if (document_) {
    document_->SetTitleListener(nullptr);
    document_->SetTrialDocument(nullptr);
    // Views still alive (their frame waits for deletion) must not reach the document.
    for (core::DocumentView* view : std::vector(document_->GetViews())) {
      if (auto* core_view = dynamic_cast<ViewCore*>(view)) core_view->DetachDocument();
    }
  }
  // The frame goes at the next idle time and its destructor may still touch the document: the
  // document lives until the frame's own handlers go, the last thing the frame frees.
  std::shared_ptr<CDocument> document(std::move(document_));
  frame_->Bind(wxEVT_DESTROY, [document](wxWindowDestroyEvent& event) { event.Skip(); });
  frame_->Destroy();
}

bool CSingleDocTemplate::EnsureFrame() {
  if (frame_) return true;
  frame_ = make_frame_(*document_);
  frame_->SetDocument(document_.get());
  document_->SetTitleListener([this](const CString& title) {
    if (frame_) frame_->OnUpdateFrameTitle(title);
  });
  frame_->Bind(wxEVT_DESTROY, &CSingleDocTemplate::OnFrameDestroy, this);
  return false;
}

void CSingleDocTemplate::OnFrameDestroy(wxWindowDestroyEvent& event) {
  if (event.GetEventObject() == frame_) frame_ = nullptr;
  event.Skip();
}

CSingleDocTemplate::OpenResult CSingleDocTemplate::Open(CString path, bool make_visible) {
  const bool first_document = !document_;
  if (first_document) {
    document_ = make_document_();
  } else if (!document_->SaveModified()) {
    return OpenResult::kKept;
  }
  const bool had_frame = EnsureFrame();
  const FileOutcome outcome = path.IsEmpty() ? (document_->OnNewDocument() ? FileOutcome::kOpened : FileOutcome::kEmptied)
                                             : OpenFile(core::WholePath(path), first_document);
  // A document kept as it was still shows in its views as it was.
  if (outcome != FileOutcome::kUntouched || !had_frame) frame_->InitialUpdateFrame(make_visible);
  return outcome == FileOutcome::kOpened ? OpenResult::kOpened : OpenResult::kFailed;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(CString path, bool make_visible) {
  return Open(std::move(path), make_visible) == OpenResult::kOpened ? document_.get() : nullptr;
}

CSingleDocTemplate::FileOutcome CSingleDocTemplate::OpenFile(const CString& path, bool first_document) {
  if (!trial_) trial_ = make_document_();
  document_->SetTrialDocument(trial_.get());
  const bool was_modified = document_->IsModified();
  // As in MFC: an open that empties the document before it fails leaves it marked modified.
  document_->SetModifiedFlag(false);
  if (document_->OnOpenDocument(path)) {
    document_->SetPathName(path);
    return FileOutcome::kOpened;
  }
  if (first_document || document_->IsModified()) {
    document_->OnNewDocument();
    return FileOutcome::kEmptied;
  }
  document_->SetModifiedFlag(was_modified);
  return FileOutcome::kUntouched;
}

}  // namespace pelmaris::ui
