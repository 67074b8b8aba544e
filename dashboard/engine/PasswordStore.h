#pragma once
// Passwords of the publishing settings, kept in the program's profile as REG_BINARY: the
// UTF-16LE code units encrypted with RC4 under the MD5 of a pass phrase. The pass phrase is
// the machine setting HKLM\Software\Pelmaris\Pelmaris Dashboard\PassPhrase, else the default.
#include "platform/core/cstring.h"

// The decrypted password of the section ("SMTP", "FTP"), or the empty text.
CString LoadProfilePassword(const wchar_t* section);
// True when the password was stored; failures leave the old value.
bool SaveProfilePassword(const wchar_t* password, const wchar_t* section);

CString GetPasswordPassPhrase();
