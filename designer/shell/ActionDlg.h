#pragma once
// Asks what to do with one field of the current query. The outcome is a message for the
// project view or the diagram view, which the document's field action posts.
#include <array>
#include <optional>
#include <vector>

#include "designer/model/TarnwickDoc.h"
#include "platform/core/dialog_logic.h"

struct CFieldAction {
  UINT message = 0;
  CField* field = nullptr;
  LPARAM lParam = 0;         // the dimension, the level, or the aggregate code 1 to 4
  bool toDiagram = false;    // else to the project view
};

class CActionDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 276;
  // The radio buttons in m_action's order.
  static constexpr int IDC_DIMENSION = 1202;
  static constexpr int IDC_LEVEL = 1203;
  static constexpr int IDC_PROPERTY = 1206;
  static constexpr int IDC_MEASURE = 1204;
  static constexpr int IDC_FILTER = 1205;
  static constexpr int IDC_TRANSFORM = 1247;
  static constexpr int IDC_DIMENSIONS = 1207;
  static constexpr int IDC_LEVELS = 1209;
  static constexpr int IDC_AGGREGATES = 1208;
  static constexpr std::array<int, 6> kActionIds{IDC_DIMENSION, IDC_LEVEL, IDC_PROPERTY,
                                                 IDC_MEASURE, IDC_FILTER, IDC_TRANSFORM};

  CActionDlg(CTarnwickDoc* doc, CField* field);

  bool OnInitDialog() override;
  // The message the action posts; nullopt when it posts nothing.
  std::optional<CFieldAction> GetOutcome() const;

  const std::vector<CString>& GetDimensionItems() const { return m_dimensionItems; }
  const std::vector<CString>& GetLevelItems() const { return m_levelItems; }

  CTarnwickDoc* m_pDoc;
  CField* m_pField;
  CString m_title;
  int m_action = 0;
  CString m_dimensionName;
  CString m_aggregate;
  CString m_levelUniqueName;

 private:
  std::vector<CString> m_dimensionItems;
  std::vector<CString> m_levelItems;
};

// The document's field action: the dialog for the field, then its message posted.
void RunFieldAction(CTarnwickDoc& doc, CField* field);
// Posts an outcome to its view.
void PostFieldAction(CTarnwickDoc& doc, const CFieldAction& action);
// Posts the field as a new level: of the only dimension, of the one the user picks when there
// are several, or as a new dimension when there is none.
void PostNewLevelFromField(CTarnwickDoc& doc, CField* field);
