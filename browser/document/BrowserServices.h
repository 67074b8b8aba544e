#pragma once
// What the browser's document and views need from the running program: the wait while a query
// or a script runs, the screen's resolution, the "Filter" dialog, the file dialog for
// workbooks and the frame kept in step with the document. The program fills it once at
// start-up and it outlives every document.
#include <chrono>
#include <string>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/service.h"

class Waitable;

class CBrowserServices {
 public:
  // Returns once the handle has ended (the windowed program shows "Please wait..." meanwhile).
  pelmaris::core::Service<void(Waitable& handle, const CString& title)> waitUntilEnded{"waitUntilEnded"};
  // Returns once the handle has ended (true) or the time is up (false); the windowed program's
  // window goes on meanwhile, showing no dialog.
  pelmaris::core::Service<bool(Waitable& handle, std::chrono::milliseconds time)> waitQuietly{"waitQuietly"};
  // Vertical pixels per inch of the screen (the chart font's height).
  pelmaris::core::Service<int()> screenLogPixelsY{"screenLogPixelsY"};
  // Offers the top or bottom function and its argument; true on OK with the choice.
  pelmaris::core::Service<bool(CString& function, CString& argument)> chooseTopFunction{"chooseTopFunction"};
  // Excel workbooks to add, asked from the starting folder; none on Cancel.
  pelmaris::core::Service<std::vector<CString>(const CString& initial_folder)> chooseWorkbooks{"chooseWorkbooks"};
  // Brings the result view of the view type (1 table, 2 pie, 3 columns) to the front.
  pelmaris::core::Service<void(int view_type)> showView{"showView"};
  // The label of the "Favorites" button: the current favorite's name.
  pelmaris::core::Service<void(const CString& text)> setFavoritesButtonText{"setFavoritesButtonText"};
  // A message about what the main window shows, over that window once it is on screen (a
  // cube opened at start-up is read before the window shows).
  pelmaris::core::Service<void(const CString& text)> tellOverMainWindow{"tellOverMainWindow"};

  std::vector<std::string> Missing() const;
};

// Without a window: the waits block, the screen is taken at 96 pixels per inch, there is no
// frame to keep in step, messages are told at once, and no dialog can be asked.
void FillHeadlessBrowserServices(CBrowserServices& services);
