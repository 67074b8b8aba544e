#pragma once
// Shows the dashboard's dialogs (wait, e-mail, recipients, server, copy, FTP, account) as
// windows; call once at the start of a windowed program.
void RegisterDashboardDialogWindows();
