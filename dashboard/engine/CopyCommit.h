#pragma once
// Publishing by copy into a folder: every file is staged beside its destination, then renamed
// into place, the page last, under the destination's turn.
#include <string>
#include <vector>

#include "dashboard/engine/PublishingSteps.h"

// The name of the turn that copy runs into the folder held open take: what the folder is (its
// device and inode), however it is reached.
std::string CopyTurnName(int folder);

// True when every file is in place; text then names what stays beside them (lines that begin
// with a line break), else it is the failure to report.
bool PublishCopies(const std::vector<PublishedFile>& files, const std::string& folder, CDashboardDoc* document, bool unattended,
                   CString& text);
