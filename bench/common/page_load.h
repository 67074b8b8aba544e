#pragma once

#include "platform/core/cstring.h"

namespace pelmaris::bench {

// The best of `runs` loads of `page` in the browser's web view, each from setting the page
// until it has loaded, after one small page has started the web process; negative without a
// display or when a load takes longer than `give_up_ms`.
double PageLoadMilliseconds(int argc, char** argv, const CString& page, int runs, int give_up_ms);

}  // namespace pelmaris::bench
