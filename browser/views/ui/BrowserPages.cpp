#include "browser/views/ui/BrowserPages.h"

#include "brisova_views_ui_resources.h"
#include "platform/ui/res_scheme.h"

void RegisterBrowserPages() { pelmaris::ui::RegisterResourceProgram(kBrowserProgram, brisova_pages::FindIgnoringCase); }
