#pragma once
// What the dashboard's logic asks of the running program that only a window can give: file,
// colour and editor dialogs, the wait dialog, the clipboard and the main frame's menu. The
// windowed start fills every one; the unattended task mode fills none, so a call there throws
// MissingService with the service's name. The start-up owns the object for the program's life.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/process.h"
#include "platform/core/service.h"

enum class ClipboardPut { Done, CannotOpen, CannotEmpty };

class CDashboardServices {
 public:
  using Record = std::vector<std::uint8_t>;
  template <class Signature>
  using Service = pelmaris::core::Service<Signature>;

  // A cube's project file from the open-file dialog (initial: the suggested name); none on Cancel.
  Service<std::optional<CString>(const CString& initial)> chooseProjectFile{"chooseProjectFile"};
  // Waits for a started child of an interactive publishing run; its exit code.
  Service<int(const CString& caption, pelmaris::core::Process& process)> interactiveWaitRunner{"interactiveWaitRunner"};
  // Runs long work of an interactive publishing run off the window's thread, behind the wait
  // dialog; returns once it has ended, with its exception.
  Service<void(const CString& caption, const std::function<void()>& work)> interactiveWorkRunner{"interactiveWorkRunner"};
  // The cube browser's report record on the clipboard.
  Service<bool()> hasReportRecord{"hasReportRecord"};
  Service<std::optional<Record>()> reportRecord{"reportRecord"};
  // Rebuilds the main frame's Apply Style menu (nothing while there is no frame).
  Service<void()> fillApplyStyleMenu{"fillApplyStyleMenu"};
  // The colour palette's record on the clipboard; put stores it together with the palette as text.
  Service<bool()> hasPaletteRecord{"hasPaletteRecord"};
  Service<std::optional<Record>()> paletteRecord{"paletteRecord"};
  Service<ClipboardPut(const Record& record, const CString& text)> putPaletteRecord{"putPaletteRecord"};
  // The chosen colour (COLORREF); none on Cancel.
  Service<std::optional<unsigned>(unsigned initial)> chooseColor{"chooseColor"};
  // The MDX query and HTML template dialogs of the property grid's buttons: the text as the
  // dialog left it, however it was closed.
  Service<CString(const CString& cube_path, const CString& query)> editMdxQuery{"editMdxQuery"};
  Service<CString(const CString& template_text)> editHtmlTemplate{"editHtmlTemplate"};

  // The names of the services nobody filled, in declaration order.
  std::vector<std::string> Missing() const;

  // Services nobody fills: what a document works with until its program gives it its own.
  static const CDashboardServices& None();
};
