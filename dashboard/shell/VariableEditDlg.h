#pragma once
// What the three variable-editing dialogs share: the name checked against the dashboard's
// variables (new mode only: in modify mode the name cannot change), the fields moved to and
// from a variable, and Preview (evaluates a temporary variable made of the fields).
#include "dashboard/engine/Variable.h"
#include "platform/core/collections.h"
#include "platform/core/dialog_logic.h"

class CVariableEditDlg : public CDialogLogic {
 public:
  static constexpr int IDC_NAME = 1007;
  static constexpr int IDC_PREVIEW = 1078;

  // Copies the kind's fields between the dialog and a variable.
  virtual void FillFrom(const CVariable& variable) = 0;
  virtual void CopyTo(CVariable& variable) const = 0;
  virtual int GetKind() const = 0;
  // The control that gets the focus in modify mode (the name edit is read-only then).
  virtual int GetModifyFocus() const = 0;

  // Evaluates the fields as a variable and shows the value.
  virtual void OnPreview();

  bool IsModify() const { return m_bModify; }

  CString m_strName;

 protected:
  CVariableEditDlg(UINT dialog_id, const COwningArray<CVariable>& variables, bool modify);
  // The name checks: empty (empty_message), then in new mode a name already used in any
  // letter case. False with the message shown (no icon).
  bool CheckName(const char16_t* empty_message) const;

 private:
  const COwningArray<CVariable>& m_arrVariables;
  bool m_bModify;
};

// "Variable": VBScript code that assigns the variable named value.
class CVariableDlg : public CVariableEditDlg {
 public:
  static constexpr UINT IDD = 425;
  static constexpr int IDC_CODE = 1059;

  CVariableDlg(const COwningArray<CVariable>& variables, bool modify);
  void FillFrom(const CVariable& variable) override;
  void CopyTo(CVariable& variable) const override;
  int GetKind() const override { return kVariableScript; }
  int GetModifyFocus() const override { return IDC_CODE; }
  bool OnOK() override;

  CString m_strCode = u"value=\"test\"";
};

// "Date Variable": a reference date moved by an offset and formatted.
class CVariableDateDlg : public CVariableEditDlg {
 public:
  static constexpr UINT IDD = 433;
  static constexpr int IDC_REFERENCE = 1075;
  static constexpr int IDC_OFFSET = 1082;
  static constexpr int IDC_SPIN = 1081;
  static constexpr int IDC_UNIT = 1083;
  static constexpr int IDC_FORMAT = 1079;
  static constexpr int IDC_FORMAT_CODES = 1052;
  static constexpr int kSpinMin = -1000;
  static constexpr int kSpinMax = 1000;

  struct FormatCode {
    UINT command;
    const char16_t* text;
    const char16_t* code;
  };
  // The "Helper" menu of the format codes button, in menu order.
  static const std::vector<FormatCode>& GetFormatCodes();
  static const CStringArray& GetReferenceDates();
  static const CStringArray& GetUnits();

  CVariableDateDlg(const COwningArray<CVariable>& variables, bool modify);
  void FillFrom(const CVariable& variable) override;
  void CopyTo(CVariable& variable) const override;
  int GetKind() const override { return kVariableDate; }
  int GetModifyFocus() const override { return IDC_FORMAT; }
  bool OnOK() override;

  CString m_strReferenceDate = u"Today";
  int m_nOffset = 0;
  CString m_strOffsetUnit = u"Days";
  CString m_strDateFormat = u"%Y-%m-%d";
};

// "Registry key": the value of a registry path.
class CVariableRegistryDlg : public CVariableEditDlg {
 public:
  static constexpr UINT IDD = 435;
  static constexpr int IDC_PATH = 1084;
  static constexpr int IDC_BROWSE = 1016;

  CVariableRegistryDlg(const COwningArray<CVariable>& variables, bool modify);
  void FillFrom(const CVariable& variable) override;
  void CopyTo(CVariable& variable) const override;
  int GetKind() const override { return kVariableRegistry; }
  int GetModifyFocus() const override { return IDC_PATH; }
  void OnPreview() override;
  bool OnOK() override;
  // "...": the registry browser; on OK its path replaces the field.
  void OnBrowse();

  CString m_strRegistryPath;
};
