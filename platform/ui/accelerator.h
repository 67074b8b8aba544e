#pragma once
// A keyboard shortcut for a command: modifiers (wxMOD_CONTROL, wxMOD_SHIFT, wxMOD_ALT) and a
// key (an upper-case letter, a digit or WXK_...).
#include <vector>

#include "platform/core/window_types.h"

namespace pelmaris::ui {

struct Accelerator {
  int modifiers = 0;
  int key = 0;
  UINT command = 0;
};

using AcceleratorTable = std::vector<Accelerator>;

// The command of the first entry matching the key; 0 when none does.
inline UINT FindAccelerator(const AcceleratorTable& table, int modifiers, int key) {
  for (const Accelerator& entry : table) {
    if (entry.modifiers == modifiers && entry.key == key) return entry.command;
  }
  return 0;
}

}  // namespace pelmaris::ui
