#pragma once
// The ribbon's button pictures, drawn in code: index 0 to 15 in button order (11 unused).
#include "platform/ui/ribbon_bar.h"

pelmaris::ui::RibbonImage RibbonIcon(int index);
