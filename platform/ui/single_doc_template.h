#pragma once
// One document and one frame per process: New and Open reuse both.
#include <functional>
#include <memory>

#include "platform/core/document.h"

class wxWindowDestroyEvent;

namespace pelmaris::ui {

class CFrameWndEx;

class CSingleDocTemplate {
 public:
  using DocumentFactory = std::function<std::unique_ptr<CDocument>()>;
  // Makes the frame and its views for the document; the frame is not shown yet.
  using FrameFactory = std::function<CFrameWndEx*(CDocument& document)>;

  CSingleDocTemplate(UINT resource_id, DocumentFactory make_document, FrameFactory make_frame);
  ~CSingleDocTemplate();

  // An empty path makes a new document. Null when the user kept the current document (the
  // save question was cancelled) or the file could not be opened; after a failed open the
  // window goes on with a new document.
  CDocument* OpenDocumentFile(const CString& path, bool make_visible = true);

  UINT GetResourceId() const { return resource_id_; }
  CDocument* GetDocument() const { return document_.get(); }
  CFrameWndEx* GetFrame() const { return frame_; }

 private:
  void EnsureFrame();
  void OnFrameDestroy(wxWindowDestroyEvent& event);

  UINT resource_id_;
  DocumentFactory make_document_;
  FrameFactory make_frame_;
  std::unique_ptr<CDocument> document_;
  CFrameWndEx* frame_ = nullptr;  // owned by wx; cleared when it is destroyed
};

}  // namespace pelmaris::ui
