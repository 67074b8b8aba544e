#pragma once
// The application's shared state that the frame and the commands read (the known files of
// imported templates are in KnownFiles.h).
#include "platform/core/collections.h"

struct CDashboardAppState {
  // "%d" of an Apply Style command id -> the style file; refilled only with the menu.
  CMapStringToString m_styleCommandMap;
  // The first new document pastes the clipboard report, once.
  bool m_bClipboardStart = false;
};

CDashboardAppState& GetDashboardAppState();
