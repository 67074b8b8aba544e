#pragma once
// "Dependencies": lists the files carried inside the dashboard, previews one, adds and removes
// them. Changes go to the document at once; the caller marks it modified when m_bChanged.
#include <functional>
#include <vector>

#include "platform/core/dialog_logic.h"

class CDashboardDoc;
class CFileDependency;

class CDependsDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 408;
  static constexpr int IDC_LIST = 1008;
  static constexpr int IDC_PREVIEW = 1010;
  static constexpr int IDC_ADD = 1059;
  static constexpr int IDC_REMOVE = 1013;

  explicit CDependsDlg(CDashboardDoc& document);

  // Blank preview; the list holds every record, sorted by name.
  bool OnInitDialog() override;
  // A list entry was selected (-1: none): its record is extracted into the preview folder
  // and previewed.
  void OnSelChange(int index);
  // "Add..." chose a file: a new record at the end of the document, selected in the list and
  // previewed.
  void OnAdd(const CString& path);
  // "Remove": asks, then removes the selected record; the entry at the same place (or the new
  // last one) is selected and previewed.
  void OnRemove();

  const std::vector<CFileDependency*>& GetEntries() const { return m_arrEntries; }
  int GetSelection() const { return m_nSelection; }

  CString m_strPreviewFolder;  // set before the dialog runs (the document's folder)
  bool m_bChanged = false;
  std::function<void(const CString& url_or_path)> m_fnNavigate;

 private:
  void FillList();
  void Navigate(const CString& target);

  CDashboardDoc& m_document;
  std::vector<CFileDependency*> m_arrEntries;  // list order
  int m_nSelection = -1;
};
