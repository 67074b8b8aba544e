#pragma once
// The services of the windowed designer: the headless ones, and the real open-file dialogs
// and transform dialog.
#include "designer/model/DesignerServices.h"

void FillWindowedDesignerServices(CDesignerServices& services);
