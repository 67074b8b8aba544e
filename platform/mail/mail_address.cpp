#include "platform/mail/mail_address.h"

#include <idn2.h>

#include <algorithm>
#include <memory>

namespace pelmaris::mail {
namespace {

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

std::optional<std::string> WithAsciiDomain(const std::string& address, std::string* reason) {
  const auto at = address.rfind('@');
  if (at == std::string::npos || IsAscii(std::string_view(address).substr(at + 1))) return address;
  char* ascii = nullptr;
  const int result = idn2_to_ascii_8z(address.substr(at + 1).c_str(), &ascii, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
  const std::unique_ptr<char, decltype(&idn2_free)> owned(ascii, idn2_free);
  if (result != IDN2_OK) {
    if (reason) *reason = idn2_strerror(result);
    return std::nullopt;
  }
  return address.substr(0, at + 1) + ascii;
}

bool HasNonAsciiLocalPart(const std::string& address) {
  return !IsAscii(std::string_view(address).substr(0, std::min(address.rfind('@'), address.size())));
}

}  // namespace pelmaris::mail
