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

  enum class OpenResult {
    kOpened,
    kKept,    // the save question was cancelled
    kFailed,  // the user has been told why; the document is as it was before
  };
  // An empty path makes a new document. The document reads and keeps the path whole, as the
  // recent-file list, scheduled tasks and other programs must have it. The path is taken by
  // value: opening adds it to the recent-file list, which moves the entry a caller's reference
  // may point into. A failed
  // open leaves the current document with its path, contents, views and modified flag; only
  // the first document of the process goes on as a new one.
  OpenResult Open(CString path, bool make_visible = true);
  // Open's document, or null when it was kept or the open failed.
  CDocument* OpenDocumentFile(CString path, bool make_visible = true);

  UINT GetResourceId() const { return resource_id_; }
  CDocument* GetDocument() const { return document_.get(); }
  CFrameWndEx* GetFrame() const { return frame_; }

 private:
  // kUntouched: failed, the document as it was; kEmptied: failed, the document a new one.
  enum class FileOutcome { kOpened, kUntouched, kEmptied };

  // True when the frame was there already.
  bool EnsureFrame();
  FileOutcome OpenFile(const CString& path, bool first_document);
  void OnFrameDestroy(wxWindowDestroyEvent& event);

  UINT resource_id_;
  DocumentFactory make_document_;
  FrameFactory make_frame_;
  std::unique_ptr<CDocument> document_;
  std::unique_ptr<CDocument> trial_;  // where a file is read before it replaces the document
  CFrameWndEx* frame_ = nullptr;  // owned by wx; cleared when it is destroyed
};

}  // namespace pelmaris::ui
