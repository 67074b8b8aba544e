#pragma once
// What a mail script sends, one mail at a time, and how a run that stopped part way is told.
#include <vector>

#include "dashboard/engine/TaskValues.h"
#include "platform/core/cstring.h"

// One mail of the script: the script line (counted from 1) that sends it and what sets it
// apart from the others: its recipient, or on a blog the post's title.
struct MailSend {
  int line = 0;
  CString label;
};

// The failure of a mail run whose script stopped at failedLine (0: not known) for reason. A
// script of one mail says why it failed; one of several also names the mail that failed, those
// that went out before it and those never tried, so that a user who sends again knows who
// would get a mail twice.
CString MailFailureText(const TaskMap& task, const std::vector<MailSend>& sends, int failedLine, const CString& reason);
