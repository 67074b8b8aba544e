#include "platform/script/host_program.h"

int main(int argc, char** argv) { return pelmaris::script::HostProgramMain(argc, argv, true); }
