#pragma once
// Publishing to an FTP server with the system curl: every file goes up under a temporary name,
// then all are renamed into place, the page last, under the destination's turn on this machine.
// A server that lets the account upload but not rename gets each file uploaded in place. A step
// counts as done only when the folder's listing shows it done, whatever the server answered.
#include <vector>

#include "dashboard/engine/PublishingSteps.h"
#include "dashboard/engine/TaskValues.h"

// Appended to "server:port", a path that does not begin with "/" would change the host or the port.
bool IsServerPath(const CString& path);
CString NotAServerPathText(const CString& path);
// The server and its port as the log names them.
CString ServerText(const TaskMap& task);

// True when every file is in place; text then names what stays beside them (lines that begin
// with a line break), else it is the failure to report.
bool PublishUploads(const CString& curl, const TaskMap& task, const std::vector<PublishedFile>& files, const CString& folder,
                    CDashboardDoc* document, bool unattended, CString& text);
