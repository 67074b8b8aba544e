#pragma once
// "Transform Field": the chain of steps of a transformed field, built in step dialogs, with a
// preview of real values through the chain. The dialog edits a scratch field of its own; the
// caller copies the name and clones of the steps into the model after OK.
#include <chrono>
#include <vector>

#include "designer/model/Field.h"
#include "designer/shell/PopupMenuItem.h"
#include "platform/core/dialog_logic.h"

class CTarnwickDoc;
class CTransformationGroupOneToOneMapping;
struct CTransformFieldRequest;
struct CTransformFieldResult;

class CTransformFieldDlg : public CDialogLogic {
 public:
  static constexpr UINT IDD = 283;
  static constexpr int IDC_NAME = 1046;
  static constexpr int IDC_BASED_ON = 1227;
  static constexpr int IDC_STEPS = 1229;
  static constexpr int IDC_PREVIEW = 1228;
  static constexpr int IDC_ADD = 1175;
  static constexpr int IDC_MODIFY = 1176;
  static constexpr int IDC_DELETE = 1149;
  static constexpr int IDC_UP = 1173;
  static constexpr int IDC_DOWN = 1174;
  static constexpr int IDC_MESSAGE = 1190;  // the preview's error text
  static constexpr UINT_PTR kStartTimer = 1;
  // A preview longer than this is stopped; its rows so far are shown.
  static constexpr std::chrono::seconds kPreviewLimit{30};
  // A preview still running after this shows the wait dialog with Cancel.
  static constexpr std::chrono::milliseconds kWaitDialogDelay{1000};
  // The preview prints the first 101 values only (the count is tested after printing).
  static constexpr int kPreviewCount = 100;

  struct PreviewRow {
    CString source;
    CString transformed;
  };
  // The outcome of one run of a preview script.
  struct PreviewRun {
    bool started = false;
    bool stopped = false;  // cancelled or past the limit
    CString failure;       // the host's message when the script failed as a whole
  };

  explicit CTransformFieldDlg(CTarnwickDoc* doc);

  // The request's field and sample values; its steps move into the dialog.
  void LoadFromRequest(CTransformFieldRequest& request);
  // The name and clones of the steps, what OK gives back.
  CTransformFieldResult GetResult() const;

  // The preview, and the start command half a second after the window is shown.
  bool OnInitDialog() override;
  void OnTimer(UINT_PTR timer_id) override;
  // The name trimmed; refused when empty or used by another field of the table.
  bool OnOK() override;

  // The "Transformations" popup.
  static CPopupMenu BuildAddMenu();
  // A step command adds a step through its dialog; false for another id.
  bool OnCommand(UINT id);
  void OnModify();
  void OnDelete();
  void OnUp();
  void OnDown();

  void SetSelectedRow(int row);
  int GetSelectedRow() const { return m_nSelectedRow; }
  // The step list's rows: each step's description, in chain order.
  std::vector<CString> GetRowTexts() const;

  // Writes and runs name.vbs in the work folder over the source-data file, through the first
  // step_limit steps (-1: all). transformed_only prints the transformed values alone and all
  // of them; else each line is Len(source):Len(result):source result for the first 101.
  PreviewRun WritePreviewScript(int step_limit, const CString& name, bool transformed_only);
  // Runs the whole chain and refills the preview rows.
  void RefreshPreview();
  const std::vector<PreviewRow>& GetPreviewRows() const { return m_previewRows; }
  // One line under the preview when the script failed; empty otherwise.
  const CString& GetPreviewMessage() const { return m_strPreviewMessage; }
  // Changes with every change of the rows or the preview (the window refills then).
  int GetVersion() const { return m_nVersion; }

  CTarnwickDoc* m_pDoc;
  int m_bFetched = 0;
  int m_nStartCommand = -1;
  CString m_strSourceDataFile;
  CString m_strWorkFolder;
  CField m_field;
  CString m_strFieldName;
  CString m_strBasedOn;
  // The names of the table's other fields (OK refuses a name among them, ignoring case).
  std::vector<CString> m_otherFieldNames;

 private:
  bool AddStep(UINT id);
  void ModifyStep(CTransformationGroupBase& step, int row);
  void AddMappingStep();
  void ModifyMappingStep(CTransformationGroupOneToOneMapping& step, int row);
  // Fetches the source column's distinct values into the source-data file; false (after
  // telling the user) when there are none to offer.
  bool FetchDistinctValues();
  // The values the mapping dialog offers for a step at row (-1: after the whole chain).
  CString MappingValuesFile(int row);
  // Runs the mapping dialog over the step's groups; true on OK.
  bool RunMappingDialog(CTransformationGroupOneToOneMapping& step, const CString& values_file);
  // The selected step moves by step rows (up is -1); nothing at the ends.
  void MoveSelectedStep(int step);
  void ChainChanged();
  void UpdateButtons();

  int m_nSelectedRow = -1;
  std::vector<PreviewRow> m_previewRows;
  CString m_strPreviewMessage;
  int m_nVersion = 0;
};

// The rows of a two-value preview output (Len:Len:source result, each ended by CR LF); an
// unreadable or cut record ends the rows.
std::vector<CTransformFieldDlg::PreviewRow> ParsePreviewOutput(const CString& text);
// A cell's text in the preview list: line breaks as blanks.
CString PreviewCellText(const CString& text);
