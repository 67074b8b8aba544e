#pragma once
// What the browser's document and views need from the running program: the wait while a query
// or a script runs, the screen's resolution and the "Filter" dialog. The program fills it once
// at start-up and it outlives every document.
#include <string>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/service.h"

class Waitable;

class CBrowserServices {
 public:
  // Returns once the handle has ended (the windowed program shows "Please wait..." meanwhile).
  pelmaris::core::Service<void(Waitable& handle, const CString& title)> waitUntilEnded{"waitUntilEnded"};
  // Vertical pixels per inch of the screen (the chart font's height).
  pelmaris::core::Service<int()> screenLogPixelsY{"screenLogPixelsY"};
  // Offers the top or bottom function and its argument; true on OK with the choice.
  pelmaris::core::Service<bool(CString& function, CString& argument)> chooseTopFunction{"chooseTopFunction"};

  std::vector<std::string> Missing() const;
};

// Without a window: the wait blocks, the screen is taken at 96 pixels per inch, and no dialog
// can be asked.
void FillHeadlessBrowserServices(CBrowserServices& services);
