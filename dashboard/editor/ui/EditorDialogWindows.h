#pragma once
// The windows of the MDX query dialog and the HTML template dialog. RunModal(CMdxDlg) and
// RunModal(CHTMLDlg) show them once RegisterEditorDialogWindows has run.

#include <wx/dialog.h>
#include <wx/toolbar.h>
#include <wx/treectrl.h>

#include "dashboard/editor/HTMLDlg.h"
#include "dashboard/editor/MdxDlg.h"
#include "dashboard/editor/ui/HTMLEditor.h"
#include "dashboard/editor/ui/MDXEditor.h"
#include "platform/ui/throttled_check.h"

void RegisterEditorDialogWindows();

class CMdxDlgWindow : public wxDialog {
 public:
  CMdxDlgWindow(wxWindow* parent, CMdxDlg& logic);
  // Shows the dialog modally; the editor's text is handed back whatever closed it.
  int RunModal();

  wxTreeCtrl* Tree() { return m_pTree; }
  CMDXEditor& Editor() { return m_editor; }
  wxToolBar* ToolBar() { return m_pToolBar; }
  CMdxDlg& Logic() { return m_logic; }
  void LayoutPanes();

 private:
  void FillTree();
  void AddItems(const wxTreeItemId& parent, const std::vector<SCubeTreeItem>& items);
  void OnExpanding(wxTreeEvent& event);
  void OnBeginDrag(wxTreeEvent& event);
  void OnMouse(wxMouseEvent& event);
  void OnCopy();

  CMdxDlg& m_logic;
  wxToolBar* m_pToolBar = nullptr;
  wxTreeCtrl* m_pTree = nullptr;
  CMDXEditor m_editor;
  pelmaris::ui::ThrottledCheck m_canPaste{[this] { return m_editor.CanPasteText(); }};
};

class CHTMLDlgWindow : public wxDialog {
 public:
  CHTMLDlgWindow(wxWindow* parent, CHTMLDlg& logic);
  int RunModal();

  CHTMLEditor& Editor() { return m_editor; }
  wxToolBar* ToolBar() { return m_pToolBar; }
  void OnImport();

 private:
  void LayoutEditor();

  CHTMLDlg& m_logic;
  wxToolBar* m_pToolBar = nullptr;
  CHTMLEditor m_editor;
};

// Runs the MDX dialog on a report's cube with its query; returns the query as the dialog left it.
CString EditMdxQuery(const CString& cube_path, const CString& mdx);
// Runs the HTML template dialog on a template; returns the template as the dialog left it.
CString EditHtmlTemplate(const CString& html, CHTMLDlg::FolderReferenceCheck check);
