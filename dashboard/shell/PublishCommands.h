#pragma once
// The four publishing commands of the dashboard: each checks that the page was rendered,
// fills its settings dialog from the profile, saves what the user confirmed and runs the task
// interactively on the page of the last render. The main frame routes the command ids here.
#include "dashboard/engine/DashboardDoc.h"

constexpr UINT ID_SEND_VIA_EMAIL = 32786;
constexpr UINT ID_COPY_TO_FOLDER = 32788;
constexpr UINT ID_UPLOAD_VIA_FTP = 32795;
constexpr UINT ID_PUBLISH_TO_BLOGGER = 33002;

void OnSendViaEmail(CDashboardDoc& document);
void OnPublishToBlogger(CDashboardDoc& document);
void SendByEmail(CDashboardDoc& document, bool blogMode);
void OnCopyToFolder(CDashboardDoc& document);
void OnUploadViaFtp(CDashboardDoc& document);

// Runs the command of one of the ids above; false for any other id.
bool RunPublishCommand(CDashboardDoc& document, UINT id);
