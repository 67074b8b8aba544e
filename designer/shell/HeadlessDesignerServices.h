#pragma once
// The services of a designer with no window (the unattended build): the document's own fetch
// and probe; the choosers and the transform dialog stay missing.
#include "designer/model/DesignerServices.h"

void FillHeadlessDesignerServices(CDesignerServices& services);
