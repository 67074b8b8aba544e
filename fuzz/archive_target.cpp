#include "fuzz/fuzz_targets.h"

#include <vector>

#include "platform/core/archive.h"
#include "platform/core/exceptions.h"
#include "platform/core/file.h"

namespace pelmaris::fuzz {

// The first byte of each step picks what is read next, so mutations reach every reader.
void FuzzArchive(Input input) {
  CMemFile file(std::vector<std::uint8_t>(input.begin(), input.end()));
  CArchive ar(&file, CArchive::load);
  try {
    for (;;) {
      std::uint8_t kind = 0;
      ar >> kind;
      switch (kind % 6) {
        case 0: ar.ReadString(); break;
        case 1: ar.ReadInt64(); break;
        case 2: ar.ReadUInt32(); break;
        case 3: { double value = 0; ar >> value; break; }
        case 4: { std::int16_t value = 0; ar >> value; break; }
        default: { std::uint8_t bytes[7]; ar.Read(bytes, sizeof bytes); break; }
      }
    }
  } catch (const CArchiveException&) {
    // Every input ends here: at its end, or at a length it cannot hold.
  }
}

}  // namespace pelmaris::fuzz
