#include "platform/core/profile.h"

#include <mutex>

#include "platform/core/registry.h"
#include "platform/core/ui_services.h"

namespace pelmaris::core {
namespace {

std::mutex& NameMutex() {
  static std::mutex mutex;
  return mutex;
}

CString& ProfileName() {
  static CString name;
  return name;
}

// A damaged registry file would otherwise raise one message per setting read at start-up, so
// each distinct error is shown once.
void ReportOnce(const RegistryError& error) {
  static std::mutex mutex;
  static CString last_reported;
  {
    std::lock_guard lock(mutex);
    if (last_reported == error.GetErrorMessage()) return;
    last_reported = error.GetErrorMessage();
  }
  UiServices::Current().MessageBox(error.GetErrorMessage(), UiServices::GetApplicationName(), MB_OK | MB_ICONWARNING);
}

std::optional<RegistryValue> ReadEntry(const CString& section, const CString& entry) {
  try {
    return Registry::Current().QueryValue(RegistryRoot::CurrentUser, GetProfileKey(section), entry);
  } catch (const RegistryError& error) {
    ReportOnce(error);
    return std::nullopt;
  }
}

template <class Write>
bool WriteEntry(Write write) {
  try {
    write(Registry::Current());
    return true;
  } catch (const RegistryError& error) {
    ReportOnce(error);
    return false;
  }
}

}  // namespace

void SetProfileName(const CString& profile) {
  std::lock_guard lock(NameMutex());
  ProfileName() = profile;
}

CString GetProfileName() {
  std::lock_guard lock(NameMutex());
  return ProfileName();
}

CString GetProfileKey(const CString& section) {
  CString key = CString(u"Software\\Pelmaris\\") + GetProfileName();
  if (!section.IsEmpty()) key += u"\\" + section;
  return key;
}

int GetProfileInt(const CString& section, const CString& entry, int default_value) {
  std::optional<RegistryValue> value = ReadEntry(section, entry);
  if (!value || value->type != REG_DWORD) return default_value;
  return static_cast<int>(value->dword);
}

CString GetProfileString(const CString& section, const CString& entry, const CString& default_value) {
  std::optional<RegistryValue> value = ReadEntry(section, entry);
  if (!value || value->type != REG_SZ) return default_value;
  return value->text;
}

std::optional<std::vector<uint8_t>> GetProfileBinary(const CString& section, const CString& entry) {
  std::optional<RegistryValue> value = ReadEntry(section, entry);
  if (!value || value->type != REG_BINARY) return std::nullopt;
  return value->bytes;
}

bool WriteProfileInt(const CString& section, const CString& entry, int value) {
  return WriteEntry([&](Registry& registry) {
    registry.SetValue(GetProfileKey(section), entry, RegistryValue::DWord(static_cast<uint32_t>(value)));
  });
}

bool WriteProfileString(const CString& section, const char16_t* entry, const char16_t* value) {
  return WriteEntry([&](Registry& registry) {
    if (!entry) {
      registry.DeleteKey(GetProfileKey(section));
    } else if (!value) {
      registry.DeleteValue(GetProfileKey(section), entry);
    } else {
      registry.SetValue(GetProfileKey(section), entry, RegistryValue::String(value));
    }
  });
}

bool WriteProfileBinary(const CString& section, const CString& entry, const std::vector<uint8_t>& bytes) {
  return WriteEntry([&](Registry& registry) {
    registry.SetValue(GetProfileKey(section), entry, RegistryValue::Binary(bytes));
  });
}

}  // namespace pelmaris::core
