// A child program for the process tests. Runs its arguments as steps, in order:
//   out TEXT     writes TEXT and a line end to stdout
//   err TEXT     writes TEXT and a line end to stderr
//   env NAME     writes the variable's value (or "<unset>") to stdout
//   pwd          writes the working folder to stdout
//   cat          copies stdin to stdout
//   sleep MS     sleeps
//   exit N       ends with code N
//   pid FILE     writes its process id to FILE
//   child FILE   starts this program (as a Process) to write its id to FILE and sleep
//   detached FILE  the same, started detached
//   folder PATH  makes the folder (CreateDirectoryRecursive)
//   tempfolder NAME  makes the folder in the programs' temporary folder, naming no path in it
//   sweep        removes the abandoned temporary folders
//   files N      lowers its limit of open files to N
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/folders.h"
#include "platform/core/process.h"
#include "platform/core/temp_folders.h"

namespace {

std::vector<CString> SleeperArguments(const char* pid_file) {
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  self[length > 0 ? length : 0] = '\0';
  return {CString(self), u"pid", CString(pid_file), u"sleep", u"60000"};
}

// Written whole under a temporary name, so a reader never sees half a number.
void WritePid(const std::string& file) {
  const std::string part = file + ".part";
  std::ofstream(part) << ::getpid() << "\n";
  std::rename(part.c_str(), file.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  for (int idx = 1; idx < argc; ++idx) {
    std::string step = argv[idx];
    const char* operand = idx + 1 < argc ? argv[idx + 1] : "";
    if (step == "out") {
      std::cout << operand << "\n" << std::flush;
      ++idx;
    } else if (step == "err") {
      std::cerr << operand << "\n" << std::flush;
      ++idx;
    } else if (step == "env") {
      const char* value = std::getenv(operand);
      std::cout << (value ? value : "<unset>") << "\n" << std::flush;
      ++idx;
    } else if (step == "pwd") {
      char folder[4096];
      std::cout << (getcwd(folder, sizeof folder) ? folder : "?") << "\n" << std::flush;
    } else if (step == "cat") {
      std::cout << std::cin.rdbuf() << std::flush;
    } else if (step == "sleep") {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(operand)));
      ++idx;
    } else if (step == "pid") {
      WritePid(operand);
      ++idx;
    } else if (step == "child") {
      static pelmaris::core::Process waited;  // lives as long as this program
      pelmaris::core::ProcessOptions options;
      options.argv = SleeperArguments(operand);
      if (!waited.Start(options)) return 3;
      ++idx;
    } else if (step == "detached") {
      if (!pelmaris::core::StartDetached(SleeperArguments(operand))) return 3;
      ++idx;
    } else if (step == "folder") {
      if (pelmaris::core::CreateDirectoryRecursive(CString(operand)) != pelmaris::core::ERROR_SUCCESS) return 3;
      ++idx;
    } else if (step == "tempfolder") {
      const CString folder = pelmaris::core::GetProductFolder() + u"/Temp/" + CString(operand);
      if (pelmaris::core::CreateDirectoryRecursive(folder) != pelmaris::core::ERROR_SUCCESS) return 3;
      ++idx;
    } else if (step == "sweep") {
      pelmaris::core::RemoveAbandonedTempFolders();
    } else if (step == "files") {
      rlimit limit{};
      if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 3;
      limit.rlim_cur = std::strtoul(operand, nullptr, 10);
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 3;
      ++idx;
    } else if (step == "exit") {
      return std::atoi(operand);
    } else {
      std::cerr << "unknown step " << step << "\n";
      return 2;
    }
  }
  return 0;
}
