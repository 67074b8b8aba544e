#pragma once
// Services of the designer application that the model and the build call.
#include <sys/types.h>

#include "platform/core/cstring.h"
#include "platform/core/product_version.h"

using pelmaris::core::GetProductVersion;

// The major version of the installed spreadsheet program (HKCR\Excel.Application\CurVer), as
// the designer's script host answers it; 0 when there is none or the value has another form.
int GetExcelVersion();
// Ends the script host of a build: the first child of the process named "cscript", or the
// process itself when it is the host; waits until it has ended. Nothing for process id 0.
void TerminateChildScripts(pid_t process_id);
