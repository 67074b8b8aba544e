#pragma once
// Runs one archive reader over the input as a file it opens would be, and when that loads,
// its writer over what was read.
#include <vector>

#include "fuzz/fuzz_targets.h"
#include "platform/core/archive.h"
#include "platform/core/exceptions.h"
#include "platform/core/file.h"

namespace pelmaris::fuzz {

// serialize(CArchive&) on a fresh object each time; CException is what a damaged file may
// raise (CArchiveException, CFileException and the readers' own refusals are all one).
template <class Serialize>
void LoadThenStore(Input input, Serialize serialize) {
  try {
    CMemFile file(std::vector<std::uint8_t>(input.begin(), input.end()));
    CArchive in(&file, CArchive::load);
    serialize(in);
  } catch (const CException&) {
    return;  // refused as a damaged file is
  }
  CMemFile copy;
  CArchive out(&copy, CArchive::store);
  serialize(out);
  out.Close();
}

}  // namespace pelmaris::fuzz
