#pragma once
// The command line of the cscript and wscript programs: options, script file, arguments.

namespace pelmaris::script {

// Runs the program and returns its exit code (0, WScript.Quit's code, 64 compile error or
// bad usage, 65 run-time error, 66 unreadable script file). The console host prints its
// banner unless told not to; the windowed host never does.
int RunHostProgram(int argc, char** argv, bool console);

}  // namespace pelmaris::script
