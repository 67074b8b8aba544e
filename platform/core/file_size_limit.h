#pragma once
// Programs that write files unattended call this first thing in main: a write past the user's
// file-size limit (ulimit -f) then fails with EFBIG, which is reported and logged like any failed
// write, instead of SIGXFSZ ending the program before it can log or tidy up. The setting passes
// on to the programs it starts.
namespace pelmaris::core {

void FailWritesPastFileSizeLimit();

}  // namespace pelmaris::core
