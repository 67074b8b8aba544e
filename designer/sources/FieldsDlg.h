#pragma once
// "Table properties": one table's names and columns; each button changes the model at once.
#include <vector>

#include "designer/model/TarnwickDoc.h"
#include "platform/core/dialog_logic.h"

class CShowHideColumnsDlg;

class CFieldsDlg : public CDialogLogic {
 public:
  // Row images of the column list.
  static constexpr int kImageShown = 0;
  static constexpr int kImageHidden = 1;
  static constexpr int kImageTransformed = 2;

  struct ColumnRow {
    CString name;
    CString type;
    int image = kImageShown;
    CField* field = nullptr;
  };

  explicit CFieldsDlg(CTarnwickDoc* doc);

  bool OnInitDialog() override;
  void FillColumns();
  void OnRename();
  void OnChange();
  void OnRefresh();
  void OnShowHide();

  CTable* m_pTable = nullptr;
  CTarnwickDoc* m_pDoc;
  CStringArray m_arrOtherNames;
  CString m_strOriginalTable;
  CString m_strDisplayName;
  std::vector<ColumnRow> m_rows;

 private:
  // The columns re-read over the connection: each change in its own box, then the list.
  bool ReadColumnsAgain(pelmaris::data::Connection& connection);
};

// "Show / Hide..." of a table: the plain fields that no relation uses, ticked unless hidden;
// the answer sets the flag of every plain field (one of a relation, not offered, becomes shown)
// and tells whether a flag changed.
void LoadShowHideColumns(const CTable& table, CShowHideColumnsDlg& dialog);
bool StoreShowHideColumns(const CShowHideColumnsDlg& dialog, CTable& table);
