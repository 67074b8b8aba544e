#pragma once

#include <string>

namespace pelmaris::bench {

// The best of `runs` loads of `page` in the browser's web view, each from setting the page
// until it has loaded, after one small page has started the web process; negative without a
// display or when a load takes longer than `give_up_ms`. The page is in UTF-8, as the pane hands it to
// WebKit; set_ms, when given, gets the time the window's thread spent setting it (best run).
double PageLoadMilliseconds(int argc, char** argv, const std::string& page, int runs, int give_up_ms, double* set_ms = nullptr);

}  // namespace pelmaris::bench
