// The windows of the action and trigger dialogs.
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

#include "platform/ui/wx_text.h"
#include "task/CCopyReportDlg.h"
#include "task/CEveryDayDlg.h"
#include "task/CEverymonthDlg.h"
#include "task/CEveryweekDlg.h"
#include "task/CExcelWorkbooksDlg.h"
#include "task/CExecuteCommandDlg.h"
#include "task/CFtpDlg.h"
#include "task/CRebuildCubeDlg.h"
#include "task/CSendByEmailDlg.h"
#include "task/ui/TaskFormWindow.h"
#include "task/ui/TaskWindowRegistry.h"

using pelmaris::ui::ToCString;
using pelmaris::ui::ToWx;

namespace {

constexpr char kDashboardLabel[] = "Report project path (a file with extension .dashboard):";

class CRebuildCubeDlgWindow : public TaskFormWindow {
 public:
  explicit CRebuildCubeDlgWindow(CRebuildCubeDlg& logic) : TaskFormWindow(logic, "Rebuild cube") {
    AddEdit(CRebuildCubeDlg::IDC_PATH, "Cube project path (a file with extension .cubproj):", logic.m_strPath, 0,
            CRebuildCubeDlg::IDC_BROWSE, [&logic] { logic.OnBrowse(); });
    FinishLayout();
  }
};

class CExecuteCommandDlgWindow : public TaskFormWindow {
 public:
  explicit CExecuteCommandDlgWindow(CExecuteCommandDlg& logic) : TaskFormWindow(logic, "Execute a command") {
    AddEdit(CExecuteCommandDlg::IDC_COMMAND, "Command line:", logic.m_strCommand);
    FinishLayout();
  }
};

class CCopyReportDlgWindow : public TaskFormWindow {
 public:
  explicit CCopyReportDlgWindow(CCopyReportDlg& logic) : TaskFormWindow(logic, "Copy Report to Another Folder") {
    AddEdit(CCopyReportDlg::IDC_DASHBOARD, kDashboardLabel, logic.m_strDashboard, 0, CCopyReportDlg::IDC_BROWSE,
            [&logic] { logic.OnBrowseDashboard(); });
    AddEdit(CCopyReportDlg::IDC_DEST, "Destination file:", logic.m_strDestFile, 0, CCopyReportDlg::IDC_BROWSE_DEST,
            [&logic] { logic.OnBrowseDestination(); });
    AddCheck(CCopyReportDlg::IDC_DEPENDENCIES, "Copy additional dependencies", logic.m_bCopyDependencies);
    FinishLayout();
  }
};

class CFtpDlgWindow : public TaskFormWindow {
 public:
  explicit CFtpDlgWindow(CFtpDlg& logic) : TaskFormWindow(logic, "Publish Report to FTP Site") {
    AddEdit(CFtpDlg::IDC_DASHBOARD, kDashboardLabel, logic.m_strDashboard, 0, CFtpDlg::IDC_BROWSE,
            [&logic] { logic.OnBrowseDashboard(); });
    AddCheck(CFtpDlg::IDC_DEPENDENCIES, "Upload additional dependencies", logic.m_bUploadDependencies);
    AddEdit(CFtpDlg::IDC_SERVER, "FTP Server:", logic.m_strServer);
    AddEdit(CFtpDlg::IDC_PORT, "Port:", logic.m_strPort)->SetHint("<Leave blank if default>");
    AddCheck(CFtpDlg::IDC_SECURE, "Use FTPS (FTP over SSL)", logic.m_bSecure);
    AddEdit(CFtpDlg::IDC_DEST, "Destination file:", logic.m_strDestFile);
    AddEdit(CFtpDlg::IDC_USERNAME, "Username:", logic.m_strUsername);
    AddEdit(CFtpDlg::IDC_PASSWORD, "Password:", logic.m_strPassword, wxTE_PASSWORD);
    FinishLayout();
  }
};

class CSendByEmailDlgWindow : public TaskFormWindow {
 public:
  explicit CSendByEmailDlgWindow(CSendByEmailDlg& logic)
      : TaskFormWindow(logic, logic.m_bBlog ? "Publish Dashboard To Blogger" : "Send Dashboard By Email") {
    AddEdit(CSendByEmailDlg::IDC_DASHBOARD, "Dashboard project path:", logic.m_strDashboard, 0,
            CSendByEmailDlg::IDC_BROWSE, [&logic] { logic.OnBrowseDashboard(); });
    AddEdit(CSendByEmailDlg::IDC_SUBJECT, "Email subject:", logic.m_settings.subject);
    AddEdit(CSendByEmailDlg::IDC_TO, "Send To:", logic.m_settings.to, logic.IsRecipientsReadOnly() ? wxTE_READONLY : 0,
            CSendByEmailDlg::IDC_RECIPIENTS, [&logic] { logic.OnRecipients(); });
    AddEdit(CSendByEmailDlg::IDC_SERVER, "SMTP Server:", logic.m_settings.server, wxTE_READONLY,
            CSendByEmailDlg::IDC_SERVER_SETTINGS, [&logic] { logic.OnServerSettings(); });
    FinishLayout();
  }
};

class CExcelWorkbooksDlgWindow : public pelmaris::ui::DialogWindow {
 public:
  explicit CExcelWorkbooksDlgWindow(CExcelWorkbooksDlg& logic)
      : DialogWindow(pelmaris::ui::DialogParent(), logic, "Refresh Excel workbooks"), logic_(logic) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    list_ = new wxListCtrl(this, CExcelWorkbooksDlg::IDC_LIST, wxDefaultPosition, wxSize(460, 220),
                           wxLC_REPORT | wxLC_NO_HEADER);
    list_->InsertColumn(0, "path", wxLIST_FORMAT_LEFT, 1000);
    top->Add(list_, 1, wxALL | wxEXPAND, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, CExcelWorkbooksDlg::IDC_ADD, "Add..."), 0, wxRIGHT, 6);
    buttons->Add(new wxButton(this, CExcelWorkbooksDlg::IDC_REMOVE, "Remove"), 0);
    top->Add(buttons, 0, wxLEFT | wxRIGHT, 10);
    top->Add(MakeButtons(true, true), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CallLogic([this] { logic_.OnAdd(); }); }, CExcelWorkbooksDlg::IDC_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CallLogic([this] { logic_.OnRemove(); }); },
         CExcelWorkbooksDlg::IDC_REMOVE);
    auto selection = [this](wxListEvent& event) {
      ReadSelection();
      event.Skip();
    };
    list_->Bind(wxEVT_LIST_ITEM_SELECTED, selection);
    list_->Bind(wxEVT_LIST_ITEM_DESELECTED, selection);
  }

 protected:
  void RefreshFromLogic() override {
    list_->DeleteAllItems();
    for (int row_idx = 0; row_idx < logic_.m_rows.GetSize(); ++row_idx) {
      list_->InsertItem(row_idx, ToWx(logic_.m_rows[row_idx]));
    }
  }

 private:
  void ReadSelection() {
    logic_.m_selected.clear();
    for (long item = list_->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item >= 0;
         item = list_->GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
      logic_.m_selected.insert(static_cast<int>(item));
    }
    logic_.UpdateControls();
  }

  CExcelWorkbooksDlg& logic_;
  wxListCtrl* list_;
};

class CEveryDayDlgWindow : public TaskFormWindow {
 public:
  explicit CEveryDayDlgWindow(CEveryDayDlg& logic) : TaskFormWindow(logic, "Execute this task every day") {
    AddTime(CEveryDayDlg::IDC_TIME, "Start time:", logic.m_time);
    FinishLayout();
  }
};

class CEveryweekDlgWindow : public TaskFormWindow {
 public:
  explicit CEveryweekDlgWindow(CEveryweekDlg& logic) : TaskFormWindow(logic, "Execute this task every week") {
    AddTime(CEveryweekDlg::IDC_TIME, "Start time:", logic.m_time);
    static constexpr const char* kNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    for (std::size_t day_idx = 0; day_idx < 7; ++day_idx) {
      AddCheck(CEveryweekDlg::kDayIds[day_idx], kNames[day_idx], logic.m_bDays[day_idx]);
    }
    FinishLayout();
  }
};

class CEverymonthDlgWindow : public TaskFormWindow {
 public:
  explicit CEverymonthDlgWindow(CEverymonthDlg& logic) : TaskFormWindow(logic, "Execute this task every month") {
    AddTime(CEverymonthDlg::IDC_TIME, "Start time:", logic.m_time);
    auto* days = new wxGridSizer(7, 2, 4);
    for (int day = 1; day <= 31; ++day) {
      auto* box = new wxCheckBox(this, CEverymonthDlg::IDC_DAY1 + day - 1, wxString::Format("%d", day));
      days->Add(box);
      const std::uint32_t bit = 1u << (day - 1);
      Bind2([box, bit, &logic] { box->SetValue((logic.m_dayMask & bit) != 0); },
            [box, bit, &logic] { logic.m_dayMask = box->GetValue() ? (logic.m_dayMask | bit) : (logic.m_dayMask & ~bit); });
    }
    AddWide(days);
    FinishLayout();
  }
};

template <class Logic, class Window>
void RegisterForm() {
  pelmaris::core::RegisterModalRunner<Logic>([](Logic& logic) {
    Window window(logic);
    return window.RunModal();
  });
}

}  // namespace

void RegisterActionWindows() {
  RegisterForm<CRebuildCubeDlg, CRebuildCubeDlgWindow>();
  RegisterForm<CExecuteCommandDlg, CExecuteCommandDlgWindow>();
  RegisterForm<CCopyReportDlg, CCopyReportDlgWindow>();
  RegisterForm<CFtpDlg, CFtpDlgWindow>();
  RegisterForm<CSendByEmailDlg, CSendByEmailDlgWindow>();
  RegisterForm<CExcelWorkbooksDlg, CExcelWorkbooksDlgWindow>();
  RegisterForm<CEveryDayDlg, CEveryDayDlgWindow>();
  RegisterForm<CEveryweekDlg, CEveryweekDlgWindow>();
  RegisterForm<CEverymonthDlg, CEverymonthDlgWindow>();
}
