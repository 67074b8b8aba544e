// The designer program. /build runs here, in a program that links no window toolkit, so a
// scheduled rebuild starts like any command-line program and needs no display; every other
// start becomes the windowed designer beside it, with the same arguments.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "designer/app/DesignerProcess.h"
#include "designer/app/UnattendedBuild.h"
#include "designer/app/WindowedProgram.h"
#include "platform/core/file_size_limit.h"
#include "platform/core/program_folder.h"

namespace {

// Replaces this process by the windowed designer; returns only when that fails.
int ExecWindowedDesigner(char** argv) {
  const std::string program = pelmaris::core::GetSiblingProgramPath(kWindowedProgram).ToUtf8();
  ::execv(program.c_str(), argv);
  std::fprintf(stderr, "tarnwick: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  pelmaris::core::FailWritesPastFileSizeLimit();  // the windowed designer started below inherits it
  CMyCommandLineInfo info;
  ParseCommandLine(info, argc, argv);
  if (!info.m_bBuild) return ExecWindowedDesigner(argv);
  PrepareDesignerProcess();
  return RunUnattendedBuild(info);
}
