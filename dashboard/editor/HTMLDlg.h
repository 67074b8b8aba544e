#pragma once
// The HTML template dialog's logic: import of a template file and the closing check that
// reduces file references with folders to bare names.
#include <functional>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/dialog_logic.h"

class CEditorCore;

class CHTMLDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 403;
  static constexpr UINT ID_IMPORT = 32781;
  // The reference check of the template scan: text and source folder in, the accepted search
  // strings out (each to be replaced by its file name).
  using FolderReferenceCheck = std::function<std::vector<CString>(const CString& text, const CString& folder)>;

  CHTMLDlg() : CDialogLogic(IDD) {}

  // The editor's text becomes the file's; a file that cannot be read is named in a message
  // and the text stays. False then.
  bool Import(CEditorCore& editor, const CString& path);
  // OK and Cancel alike: the accepted references are reduced in the editor (any case), and
  // the editor's text becomes the template.
  void ClosingCheck(CEditorCore& editor);

  CString m_strHTML;
  CString m_strImportFolder;
  FolderReferenceCheck m_checkFolderReferences;
};

inline constexpr const char16_t* kHtmlImportFilter = u"HTML files (*.htm;*.html)|*.htm;*.html|All files (*.*)|*.*||";
