#pragma once
// The toolkit-free half of MFC's document/view: a document with its views as observers, the
// modified flag, path and title, and open and save through Serialize. Saves replace the file
// only when complete (AtomicFile). Questions go through UiServices; what only a windowed
// application can do (the Save As prompt, the recent-file list) goes through the installed
// DocumentHost.
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/cmd_target.h"
#include "platform/core/cstring.h"
#include "platform/core/wnd_ref.h"

class CArchive;
class CDocument;

// MFC's command ids of the file commands a document handles.
constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_FILE_SAVE = 57603;
constexpr UINT ID_FILE_SAVE_AS = 57604;
constexpr UINT ID_FILE_MRU_FILE1 = 57616;
constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_NEXT_PANE = 57680;
constexpr UINT ID_PREV_PANE = 57681;

namespace pelmaris::core {

// A view as its document sees it. The window layer's CView implements this; tests use plain
// objects.
class DocumentView : public CCmdTarget {
 public:
  // sender is whoever asked for the update (a view, a frame, or null); the document never
  // calls the sender itself.
  virtual void OnUpdate(CCmdTarget* sender, LPARAM hint, void* hint_object) = 0;
  // The system's class name of the view ("CProjectView"): documents find their views by it.
  virtual std::string_view GetViewClassName() const = 0;
  // The view's window; null while it has none.
  virtual CWndRef GetWndRef() const = 0;
};

// What a document asks of its application. The windowed application installs itself; without
// a host there is no Save As prompt (the save fails) and no recent-file list.
class DocumentHost {
 public:
  virtual ~DocumentHost() = default;
  // The path chosen for a save, or nullopt when the user cancelled. proposed is the title.
  virtual std::optional<CString> PromptSaveFileName(CDocument& document, const CString& proposed) = 0;
  virtual void AddToRecentFileList(const CString& path) = 0;

  static DocumentHost* Current();
  // The installed object must outlive its use; nullptr removes it.
  static void SetCurrent(DocumentHost* host);
};

}  // namespace pelmaris::core

class CDocument : public CCmdTarget {
 public:
  // Registers the Save (57603) and Save As (57604) commands.
  CDocument();
  ~CDocument() override;

  // Views, in the order they were added. A view removes itself before it goes.
  void AddView(pelmaris::core::DocumentView* view);
  void RemoveView(pelmaris::core::DocumentView* view);
  const std::vector<pelmaris::core::DocumentView*>& GetViews() const { return views_; }
  // The first view of that class, or null.
  pelmaris::core::DocumentView* FindView(std::string_view view_class) const;
  // The window of the first view of that class; null when there is none.
  CWndRef GetViewWnd(std::string_view view_class) const;
  // Calls OnUpdate on every view except the sender.
  virtual void UpdateAllViews(CCmdTarget* sender, LPARAM hint = 0, void* hint_object = nullptr);

  virtual void SetModifiedFlag(bool modified = true) { modified_ = modified; }
  bool IsModified() const { return modified_; }

  const CString& GetPathName() const { return path_name_; }
  // Takes the path whole (WholePath), makes the file name without its extension the title, and
  // adds the path to the application's recent files when asked.
  virtual void SetPathName(const CString& path, bool add_to_recent = true);
  const CString& GetTitle() const { return title_; }
  virtual void SetTitle(const CString& title);
  // Told after every title change (the frame shows it in its caption).
  void SetTitleListener(std::function<void(const CString&)> listener) { title_listener_ = std::move(listener); }

  virtual void DeleteContents() {}
  // Emptied, not modified, no path, title "Untitled".
  virtual bool OnNewDocument();
  // Reads the file through Serialize (an empty file gives an empty document). On failure the
  // user has been told why (a CUserException means Serialize told them) and false is
  // returned; with a trial document the contents are as they were, else they are emptied.
  virtual bool OnOpenDocument(const CString& path);
  // An empty document of the same kind that the open reads a file into first, so that a
  // damaged file never costs the contents; null reads straight into this document. It is
  // emptied again after each trial and must outlive its use.
  void SetTrialDocument(CDocument* trial) { trial_ = trial; }
  // Writes through Serialize into a temporary file renamed over the target. On failure the
  // old file and the modified flag stay, the user is told, and false is returned.
  virtual bool OnSaveDocument(const CString& path);
  virtual void Serialize(CArchive& ar);

  // Asks "Save changes to <title>?" when modified: Yes saves, No goes on, Cancel (or a
  // failed save) answers false.
  virtual bool SaveModified();
  virtual bool CanCloseFrame() { return SaveModified(); }
  // Saves under the current path, or asks for one when there is none.
  bool DoFileSave();
  // Saves under path (asks when empty); replace makes it the document's path.
  virtual bool DoSave(const CString& path, bool replace = true);

  void OnFileSave() { DoFileSave(); }
  void OnFileSaveAs() { DoSave(CString()); }
  // A scheduled run reads the saved file: a document never saved, or changed since, is saved
  // once the user answers OK to the question (OK and Cancel). False when it was not saved.
  bool SaveBeforeScheduling(const CString& question);

 protected:
  // Permission bits for the saved file; -1 keeps the old file's bits (0666 less the umask
  // for a new one).
  virtual int GetSaveFileMode() const { return -1; }

 private:
  // Empties the contents and reads the file into them; false after telling the user.
  bool ReadFile(const CString& path);

  std::vector<pelmaris::core::DocumentView*> views_;
  CDocument* trial_ = nullptr;
  bool modified_ = false;
  CString path_name_;
  CString title_ = u"Untitled";
  std::function<void(const CString&)> title_listener_;
};
