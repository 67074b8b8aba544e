#pragma once
// Globally unique identifiers: random (version 4) GUIDs and their text forms.
#include <array>
#include <cstdint>

#include "platform/core/cstring.h"

namespace pelmaris::core {

// Field layout of a Windows GUID; the text forms print data1..data3 as numbers, data4 bytewise.
struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  std::array<uint8_t, 8> data4{};

  friend bool operator==(const Guid&, const Guid&) = default;
};

// A new random GUID (version 4, RFC 4122 variant) from the system's random source.
Guid NewGuid();
// Registry form: 38 characters, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
CString FormatGuid(const Guid& guid);
// Bare form: 32 lower-case hexadecimal digits, no braces or dashes (unique file names).
CString FormatGuidBare(const Guid& guid);

}  // namespace pelmaris::core
