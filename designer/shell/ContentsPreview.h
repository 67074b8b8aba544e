#pragma once
// What the contents pane shows, without the pane: the start page, the wait picture, the "show
// preview" link, or the HTML a preview script wrote; which script to run for a table or for
// the cube; when a recent result is shown again instead; and the poll that shows a result
// once its script has ended. The pane renders the pages this class hands it.
#include <chrono>
#include <functional>
#include <map>
#include <memory>

#include "designer/model/TarnwickDoc.h"
#include "platform/core/process.h"

struct PreviewPage {
  bool start_page = false;  // the data-source tiles instead of a body
  CString background;       // the body's colour
  CString body;             // the body's HTML
};

// A result may be shown again when its object has not changed since, the file is not
// empty, and it is less than 15 minutes old (a file dated in the future is not recent).
bool IsRecentPreview(const CString& output_path, bool changed, std::chrono::system_clock::time_point now);

class CContentsPreview {
 public:
  static constexpr UINT_PTR kTimerId = 1;
  static constexpr unsigned kTimerMilliseconds = 500;

  using PageSink = std::function<void(const PreviewPage& page)>;

  CContentsPreview(CTarnwickDoc& doc, PageSink sink);

  // A new or opened project: a fresh work folder and no result (throws CUserException when
  // the folder cannot be made, after telling the user).
  void OnInitialUpdate();
  const CString& GetWorkFolder() const { return m_strWorkFolder; }

  void PreviewTable(CTable& table, bool force);
  void PreviewCube(bool force);
  // The pane was reset: no running script is waited for any more.
  void ForgetPending();
  // The poll: shows the result of a script that has ended, and starts a table preview that
  // waited for the cube preview.
  void OnTimer();
  // "currentfile", "wait", "nopreview", or anything else for an empty body.
  void ShowPreviewPage(const CString& mode);

  const CString& GetOutputFile() const { return m_strOutputFile; }
  bool IsWaiting() const { return m_bWaitingShown; }
  bool HasPending() const { return m_pPending != nullptr; }
  bool IsTableWaitingForCube() const { return m_pDeferredTable != nullptr; }

 private:
  using ProcessPtr = std::shared_ptr<pelmaris::core::Process>;

  static bool IsRunning(const ProcessPtr& process) { return process && process->IsRunning(); }
  CString TableStem(const CTable& table);
  CTable* FindDeferredTable() const;
  ProcessPtr StartCubePreview();
  CString CurrentFileBody() const;

  CTarnwickDoc& m_doc;
  PageSink m_sink;
  CString m_strWorkFolder;
  CString m_strOutputFile;
  CString m_strErrorFile;  // the standard error of the script that wrote the output file
  bool m_bWaitingShown = false;
  ProcessPtr m_pCubeProcess;
  ProcessPtr m_pPending;
  std::map<const CTable*, ProcessPtr> m_mapTableProcesses;
  std::map<const CTable*, int> m_mapTableNumbers;
  std::map<const CTable*, CString> m_mapTableShapes;  // each table as its last run saw it
  const CTable* m_pDeferredTable = nullptr;  // waits for the cube preview to end
};
