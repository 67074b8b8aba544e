#include "platform/ui/single_doc_template.h"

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

void CSingleDocTemplate::EnsureFrame() {
  if (frame_) return;
  frame_ = make_frame_(*document_);
  frame_->SetDocument(document_.get());
  document_->SetTitleListener([this](const CString& title) {
    if (frame_) frame_->OnUpdateFrameTitle(title);
  });
  frame_->Bind(wxEVT_DESTROY, &CSingleDocTemplate::OnFrameDestroy, this);
}

void CSingleDocTemplate::OnFrameDestroy(wxWindowDestroyEvent& event) {
  if (event.GetEventObject() == frame_) frame_ = nullptr;
  event.Skip();
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const CString& path, bool make_visible) {
  if (!document_) {
    document_ = make_document_();
  } else if (!document_->SaveModified()) {
    return nullptr;
  }
  EnsureFrame();
  bool opened = true;
  if (path.IsEmpty()) {
    opened = document_->OnNewDocument();
  } else if (document_->OnOpenDocument(path)) {
    document_->SetPathName(path);
  } else {
    // The document was emptied by the failed load: go on with a new one.
    document_->OnNewDocument();
    opened = false;
  }
  frame_->InitialUpdateFrame(make_visible);
  return opened ? document_.get() : nullptr;
}

}  // namespace pelmaris::ui
