#pragma once
// The dashboard's document type made known to the desktop: where the user's desktop has no
// program for it, the installed dashboard entry becomes the one (xdg-mime). A run from a build
// tree, whose entry is not installed, changes nothing.
#include "platform/core/cstring.h"

inline constexpr const char16_t* kDashboardDesktopEntry = u"pelmaris-dashboard.desktop";
inline constexpr const char16_t* kDashboardMimeType = u"application/x-pelmaris-dashboard";

// Never fails and never asks: a missing xdg-mime or an unwritable setting leaves things as
// they were. Blocks while xdg-mime runs, so a start calls it off its window's thread.
void RegisterShellFileTypes();
