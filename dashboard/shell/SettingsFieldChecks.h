#pragma once
// The publishing settings dialogs check the server and the port before they close: the message
// names the field, and the dialog stays open with what was typed.
#include "platform/core/cstring.h"

// True when server is a usable host name; otherwise tells the user and answers false.
bool CheckServerField(const CString& field, const CString& server);
// True when port is empty (the default) or a number from 1 to 65535; otherwise tells the user.
bool CheckPortField(const CString& field, const CString& port);
