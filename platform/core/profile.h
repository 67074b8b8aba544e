#pragma once
// MFC's application profile on the emulated registry: each program keeps its settings under
// HKEY_CURRENT_USER\Software\Pelmaris\<profile>\<section>. Like MFC's, these calls never
// throw: a damaged registry file is reported through the UI services (each distinct error
// once) and reads then answer their defaults, writes false.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/cstring.h"

namespace pelmaris::core {

// Set once per program at start-up ("tarnwick", "brisova", "dashboard", "task").
void SetProfileName(const CString& profile);
CString GetProfileName();
// "Software\Pelmaris\<profile>" or, with a section, "...\<section>".
CString GetProfileKey(const CString& section = {});

// An entry that is missing or of another type gives the default.
int GetProfileInt(const CString& section, const CString& entry, int default_value);
CString GetProfileString(const CString& section, const CString& entry, const CString& default_value = {});
std::optional<std::vector<uint8_t>> GetProfileBinary(const CString& section, const CString& entry);

bool WriteProfileInt(const CString& section, const CString& entry, int value);
// A null entry deletes the whole section; a null value deletes the entry (as in MFC).
bool WriteProfileString(const CString& section, const char16_t* entry, const char16_t* value);
bool WriteProfileBinary(const CString& section, const CString& entry, const std::vector<uint8_t>& bytes);

}  // namespace pelmaris::core
