#pragma once
// The pseudo-links of the contents pane: the start page's data-source tiles and the preview
// pages' links. A link is recognised by the last segment of its path (ignoring case); the URL
// is cut into its pieces first and each piece is percent-decoded afterwards, so a name that
// holds "/", "#", "&" or "%" reaches its handler whole.
#include "designer/model/TarnwickDoc.h"

enum class ContentsLinkKind {
  None,          // not ours: the pane navigates
  Command,       // a data-source tile: post `command` to the main window
  RefreshTable,  // WM_UPDATE_PREVIEW (kPreviewTable, kPreviewForce)
  BuildCube,     // ID_BUILD_CUBE to the pane
  HidePreview,
  ShowPreview,
  RefreshCube,   // WM_UPDATE_PREVIEW (kPreviewCube, kPreviewForce)
  SqlQuery,      // the SQL of the last cube preview
  Field,         // first: table display name, second: field name
  Dimension,     // first: dimension name
  Level,         // first: dimension name, second: level name
  Measure,       // first: measure caption
};

struct ContentsLink {
  ContentsLinkKind kind = ContentsLinkKind::None;
  UINT command = 0;
  CString first;
  CString second;
};

ContentsLink ParseContentsLink(const CString& url);

// Where a recognised link's actions go.
struct ContentsLinkTargets {
  CWndRef main_window;
  CWndRef contents_view;
  CString work_folder;  // the pane's: the last cube preview leaves its SQL there
};

// Carries out what the pane itself does for a link (tiles, preview links, the SQL of the cube
// preview, the field action, the edit links of dimensions, levels and measures). True when the link is ours and must not navigate, even
// when its object is gone.
bool RunContentsLink(CTarnwickDoc& doc, const ContentsLink& link, const ContentsLinkTargets& targets);
