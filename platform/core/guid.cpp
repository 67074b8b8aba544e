#include "platform/core/guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace pelmaris::core {
namespace {

void FillRandom(uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    ssize_t got = getrandom(bytes, count, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("Cannot read the system's random source: ") + std::strerror(errno));
    }
    bytes += got;
    count -= static_cast<std::size_t>(got);
  }
}

// The 32 digits in text order: data1, data2 and data3 as numbers, then data4 bytewise.
std::u16string Hex(const Guid& guid, const char16_t* digits) {
  std::u16string hex;
  auto append = [&](uint64_t value, int digit_count) {
    for (int shift = (digit_count - 1) * 4; shift >= 0; shift -= 4) hex += digits[(value >> shift) & 0xF];
  };
  append(guid.data1, 8);
  append(guid.data2, 4);
  append(guid.data3, 4);
  for (uint8_t byte : guid.data4) append(byte, 2);
  return hex;
}

}  // namespace

Guid NewGuid() {
  uint8_t bytes[16];
  FillRandom(bytes, sizeof bytes);
  Guid guid;
  guid.data1 = static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
               static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
  guid.data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  guid.data3 = static_cast<uint16_t>((bytes[6] & 0x0F) << 8 | bytes[7] | 0x4000);  // version 4
  std::memcpy(guid.data4.data(), bytes + 8, 8);
  guid.data4[0] = static_cast<uint8_t>((guid.data4[0] & 0x3F) | 0x80);  // RFC 4122 variant
  return guid;
}

CString FormatGuid(const Guid& guid) {
  std::u16string hex = Hex(guid, u"0123456789ABCDEF");
  return u"{" + CString(hex.substr(0, 8)) + u"-" + CString(hex.substr(8, 4)) + u"-" + CString(hex.substr(12, 4)) + u"-" +
         CString(hex.substr(16, 4)) + u"-" + CString(hex.substr(20)) + u"}";
}

CString FormatGuidBare(const Guid& guid) { return CString(Hex(guid, u"0123456789abcdef")); }

}  // namespace pelmaris::core
