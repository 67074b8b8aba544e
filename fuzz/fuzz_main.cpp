// The libFuzzer program of one target, chosen by PELMARIS_FUZZ_TARGET at build time.
#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pelmaris::fuzz::PELMARIS_FUZZ_TARGET(pelmaris::fuzz::Input(data, size));
  return 0;
}
