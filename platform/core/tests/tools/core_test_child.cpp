// A child program for the process tests. Runs its arguments as steps, in order:
//   out TEXT     writes TEXT and a line end to stdout
//   err TEXT     writes TEXT and a line end to stderr
//   env NAME     writes the variable's value (or "<unset>") to stdout
//   pwd          writes the working folder to stdout
//   cat          copies stdin to stdout
//   sleep MS     sleeps
//   exit N       ends with code N
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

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
    } else if (step == "exit") {
      return std::atoi(operand);
    } else {
      std::cerr << "unknown step " << step << "\n";
      return 2;
    }
  }
  return 0;
}
