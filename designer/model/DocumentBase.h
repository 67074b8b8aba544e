#pragma once
// The document half the model needs of a document/view framework: the modified flag, the
// path and title, and the view notification. The windowed framework takes its place later;
// nothing here knows about windows.
#include <cstdint>

#include "platform/core/cstring.h"

class CDocumentBase {
 public:
  virtual ~CDocumentBase() = default;

  virtual void SetModifiedFlag(bool modified = true) { modified_ = modified; }
  bool IsModified() const { return modified_; }

  const CString& GetPathName() const { return path_name_; }
  void SetPathName(const CString& path) { path_name_ = path; }
  const CString& GetTitle() const { return title_; }
  void SetTitle(const CString& title) { title_ = title; }

  // Views listen here once the framework exists; the model alone has none.
  virtual void UpdateAllViews(void* sender, std::intptr_t hint = 0, void* object = nullptr) {
    (void)sender;
    (void)hint;
    (void)object;
  }

  virtual void DeleteContents() {}
  // A new document: emptied, not modified, no path.
  virtual bool OnNewDocument() {
    DeleteContents();
    SetModifiedFlag(false);
    path_name_.Empty();
    return true;
  }

 private:
  bool modified_ = false;
  CString path_name_;
  CString title_ = u"Untitled";
};
