/*
 * Connects the engine's service hooks to real windows: dialogs for files, colours, waiting and
 * editing, the clipboard, and the main frame's style menu. FillWindowedDashboardServices assigns
 * the functions, which do their work only when a hook is called. Failure or cancelling is reported
 * through an empty optional or a ClipboardPut value, so callers have to test the result.
 */
#include "dashboard/shell/ui/WindowedDashboardServices.h"

#include <wx/clipbrd.h>
#include <wx/colordlg.h>
#include <wx/dataobj.h>

#include "dashboard/editor/ui/EditorDialogWindows.h"
#include "dashboard/engine/ReportPaste.h"
#include "dashboard/shell/ColorPalette.h"
#include "dashboard/shell/KnownFiles.h"
#include "dashboard/shell/TemplateScan.h"
#include "dashboard/shell/WaitDlg.h"
#include "dashboard/shell/ui/MainFrame.h"
#include "platform/ui/clipboard_guard.h"
#include "platform/ui/color_ref.h"
#include "platform/ui/dialog_window.h"
#include "platform/ui/win_app_ex.h"
#include "platform/ui/wx_text.h"

namespace {

using Record = CDashboardServices::Record;

// The format is made at the first call and then reused, not while the program's static objects are
// being set up.
const wxDataFormat& ReportFormat() {
  static const wxDataFormat format(pelmaris::ui::ToWx(kClipboardReportFormat));
  return format;
}

const wxDataFormat& PaletteFormat() {
  static const wxDataFormat format(pelmaris::ui::ToWx(kPaletteClipboardFormat));
  return format;
}

// A clipboard that cannot be opened counts as not holding the format.
bool ClipboardHolds(const wxDataFormat& format) {
  pelmaris::ui::ClipboardGuard locker;
  if (!locker) return false;
  return wxTheClipboard->IsSupported(format);
}

// Reads through the application's UI services and not through wxTheClipboard, so without an
// application object there is no record.
std::optional<Record> ReportRecord() {
  auto* app = pelmaris::ui::CWinAppEx::Get();
  if (!app) return std::nullopt;
  const std::optional<std::string> bytes = app->GetUiServices().GetClipboardData(ReportFormat().GetId());
  if (!bytes) return std::nullopt;
  return Record(bytes->begin(), bytes->end());
}

std::optional<Record> PaletteRecord() {
  pelmaris::ui::ClipboardGuard locker;
  if (!locker || !wxTheClipboard->IsSupported(PaletteFormat())) return std::nullopt;
  wxCustomDataObject data(PaletteFormat());
  if (!wxTheClipboard->GetData(data)) return std::nullopt;
  const auto* bytes = static_cast<const std::uint8_t*>(data.GetData());
  // Copies the bytes, because the data object and its buffer go away on return.
  return Record(bytes, bytes + data.GetSize());
}

// Offers the palette in two forms at once, the program's own record as the preferred one and plain
// text for other programs. The data objects are created only after the clipboard is open, so the
// early return has nothing to free.
ClipboardPut PutPaletteRecord(const Record& record, const CString& text) {
  pelmaris::ui::ClipboardGuard locker;
  if (!locker) return ClipboardPut::CannotOpen;
  auto* custom = new wxCustomDataObject(PaletteFormat());
  custom->SetData(record.size(), record.data());
  auto* both = new wxDataObjectComposite;
  both->Add(custom, true);
  both->Add(new wxTextDataObject(pelmaris::ui::ToWx(text)));
  // The clipboard takes ownership of the composite, which in turn owns its two parts, so none of
  // them is deleted here.
  return wxTheClipboard->SetData(both) ? ClipboardPut::Done : ClipboardPut::CannotEmpty;
}

// The initial colour is preselected in the dialog; cancelling gives no value, which keeps it
// distinct from choosing black, 0.
std::optional<unsigned> ChooseColorWithDialog(unsigned initial) {
  wxColourData data;
  data.SetColour(pelmaris::ui::FromColorRef(initial));
  wxColourDialog dialog(pelmaris::ui::DialogParent(), &data);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return pelmaris::ui::ToColorRef(dialog.GetColourData().GetColour());
}

// The open-file dialog of a task request for a cube with no project file beside it.
std::optional<CString> ChooseProjectWithDialog(const CString& initial) {
  auto* app = pelmaris::ui::CWinAppEx::Get();
  if (!app) return std::nullopt;
  const std::optional<wxString> path = app->GetUiServices().ChooseFile(
      {true, "Open", "Cube projects (*.cubproj)|*.cubproj|All files (*.*)|*.*", pelmaris::ui::ToWx(initial), {}},
      app->GetMainFrame());
  if (!path) return std::nullopt;
  return pelmaris::ui::ToCString(*path);
}

void FillMainFrameApplyStyleMenu() {
  auto* app = pelmaris::ui::CWinAppEx::Get();
  // The cast gives null both without an application and for a main window of another type, and the
  // call then does nothing.
  if (auto* frame = dynamic_cast<CMainFrame*>(app ? app->GetMainFrame() : nullptr)) frame->FillApplyStyleMenu();
}

// Adapts the editor's check to the known files: the callback passes the template's text and folder
// to CheckFolderReferences and returns the accepted names as the vector the editor expects.
CString EditTemplateKeepingKnownFiles(const CString& template_text) {
  return EditHtmlTemplate(template_text, [](const CString& text, const CString& folder) {
    const CStringArray accepted = CheckFolderReferences(text, folder, GetKnownFiles());
    return std::vector<CString>(accepted.begin(), accepted.end());
  });
}

}  // namespace

void FillWindowedDashboardServices(CDashboardServices& services) {
  services.chooseProjectFile = ChooseProjectWithDialog;
  services.interactiveWaitRunner = WaitInDialog;
  services.interactiveWorkRunner = WorkInDialog;
  services.hasReportRecord = [] { return ClipboardHolds(ReportFormat()); };
  services.reportRecord = ReportRecord;
  services.fillApplyStyleMenu = FillMainFrameApplyStyleMenu;
  services.hasPaletteRecord = [] { return ClipboardHolds(PaletteFormat()); };
  services.paletteRecord = PaletteRecord;
  services.putPaletteRecord = PutPaletteRecord;
  services.chooseColor = ChooseColorWithDialog;
  services.editMdxQuery = EditMdxQuery;
  services.editHtmlTemplate = EditTemplateKeepingKnownFiles;
}
