#pragma once
// What the copy and FTP transfers of a publishing run share: the files in the order they go
// into place, and the waits that must not hold the window.
#include <functional>

#include "dashboard/engine/DashboardDoc.h"
#include "dashboard/engine/PublishingTurn.h"
#include "platform/core/cstring.h"

// One file of a publishing run: where it comes from and where it goes.
struct PublishedFile {
  CString source;
  CString destination;
};

// Interactive runs do long work on a worker thread behind the wait dialog, so that the window
// keeps answering; unattended ones do it here.
void DoWithWait(CDashboardDoc* document, const CString& caption, bool unattended, const std::function<void()>& work);

// Another run into the destination may hold it for long: false with the reason once the wait
// is over.
bool TakeTurn(PublishingTurn& turn, CDashboardDoc* document, bool unattended, CString& error);
