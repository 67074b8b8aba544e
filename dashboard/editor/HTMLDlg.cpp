/*
 * Loads a template file into the editor through the undoable wrappers and, on closing, shortens
 * accepted file references to bare names; Import stores the folder that ClosingCheck passes to the
 * reference check.
 */
#include "dashboard/editor/HTMLDlg.h"

#include <fstream>

#include "dashboard/editor/EditorCore.h"
#include "dashboard/engine/SharedHelpers.h"
#include "platform/core/ui_services.h"

bool CHTMLDlg::Import(CEditorCore& editor, const CString& path) {
  // The file is read before the old text goes, so that a failure loses nothing.
  std::ifstream probe(path.ToUtf8(), std::ios::binary);
  if (!probe) {
    AfxMessageBox(u"The file " + path + u" could not be read.", MB_ICONERROR);
    return false;
  }
  probe.close();
  CString text = ReadTextFile(path, CString());
  // The text ends at the first NUL, if there is one.
  if (const int nul = text.Find(u'\0'); nul >= 0) text = text.Left(nul);
  const SEditPos end = editor.TextEnd();
  editor.RemoveWithUndo(0, 0, end.line, end.ch, kActionText);
  m_strImportFolder = path.Left(std::max(0, path.ReverseFind(u'/')));
  editor.InsertWithUndo(0, 0, LinesFromOutside(text.Str()).Str(), kActionText);
  return true;
}

void CHTMLDlg::ClosingCheck(CEditorCore& editor) {
  m_strHTML = editor.GetWholeText();
  if (m_checkFolderReferences) {
    for (const CString& search : m_checkFolderReferences(m_strHTML, m_strImportFolder)) {
      // The later of the two separators counts, so "img/logo.gif" becomes "logo.gif". A search
      // string ending in a separator has no name and is skipped.
      const int cut = std::max(search.ReverseFind(u'/'), search.ReverseFind(u'\\'));
      const CString name = search.Mid(cut + 1);
      if (!name.IsEmpty()) editor.ReplaceAllText(search.Str(), name.Str());
    }
  }
  m_strHTML = editor.GetWholeText();
}
