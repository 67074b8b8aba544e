/*
 * Turns a password into encrypted bytes for the profile and back. Saving splits the text into
 * bytes and encrypts them; loading decrypts and joins them again, both with the key Crypt derives
 * from the current pass phrase.
 */
#include "dashboard/engine/PasswordStore.h"

#include "platform/core/profile.h"
#include "platform/core/rc4.h"
#include "platform/core/registry.h"

namespace {

constexpr const char16_t* kDefaultPassPhrase = u"Pelmaris-Dashboard-2009";
constexpr const char16_t* kMachineKey = u"Software\\Pelmaris\\Pelmaris Dashboard";

// RC4 is symmetric, so this one call both encrypts and decrypts. A password saved under another
// pass phrase decrypts to different text, with no error.
void Crypt(std::vector<uint8_t>& bytes) {
  const auto key = pelmaris::core::DeriveRc4KeyFromPassPhrase(GetPasswordPassPhrase().Str());
  pelmaris::core::Rc4(key).Apply(bytes);
}

}  // namespace

// A missing, empty or non-string value and a registry error all lead to the default.
CString GetPasswordPassPhrase() {
  try {
    const auto value = pelmaris::core::Registry::Current().QueryValue(pelmaris::core::RegistryRoot::LocalMachine, kMachineKey, u"PassPhrase");
    if (value && value->type == pelmaris::core::REG_SZ && !value->text.IsEmpty()) return value->text;
  } catch (const pelmaris::core::RegistryError&) {
  }
  return kDefaultPassPhrase;
}

CString LoadProfilePassword(const wchar_t* section) {
  auto bytes = pelmaris::core::GetProfileBinary(CString(section), u"password");
  // An odd byte count can't be whole UTF-16 units.
  if (!bytes || bytes->size() % 2 != 0) return CString();
  Crypt(*bytes);
  std::u16string text(bytes->size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>((*bytes)[2 * i] | ((*bytes)[2 * i + 1] << 8));
  return CString(text);
}

bool SaveProfilePassword(const wchar_t* password, const wchar_t* section) {
  const CString text(password);
  std::vector<uint8_t> bytes;
  bytes.reserve(text.GetLength() * 2);
  for (char16_t c : text.Str()) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  Crypt(bytes);
  return pelmaris::core::WriteProfileBinary(CString(section), u"password", bytes);
}
