#pragma once

namespace pelmaris::ui {

// The desktop's font resolution (its logical pixels per inch), which the toolkit's own text
// follows too; 96 without a screen or a setting.
int ScreenPixelsPerInch();

}  // namespace pelmaris::ui
