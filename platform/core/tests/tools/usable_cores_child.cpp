// Prints the cores the process may use, for tests that start it under taskset.
#include <cstdio>

#include "platform/core/usable_cores.h"

int main() { std::printf("%u\n", pelmaris::core::UsableCores()); }
