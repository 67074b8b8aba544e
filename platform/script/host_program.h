#pragma once
// The command line of the cscript and wscript programs: options, script file, arguments.

// The build defines PELMARIS_SCRIPT_HAS_<LAYER> on the programs for each layer linked into them.
#if PELMARIS_SCRIPT_HAS_DATA
namespace pelmaris::data { void RegisterScriptObjects(); }
#endif
#if PELMARIS_SCRIPT_HAS_OLAP
namespace pelmaris::olap { void RegisterScriptObjects(); }
#endif
#if PELMARIS_SCRIPT_HAS_MAIL
namespace pelmaris::mail { void RegisterScriptObjects(); }
#endif
#if PELMARIS_SCRIPT_HAS_SPREADSHEET
namespace pelmaris::spreadsheet { void RegisterScriptObjects(); }
#endif

namespace pelmaris::script {

// Runs the program and returns its exit code (0, WScript.Quit's code, 64 compile error or
// bad usage, 65 run-time error, 66 unreadable script file). The console host prints its
// banner unless told not to; the windowed host never does.
int RunHostProgram(int argc, char** argv, bool console);

// The programs' main: registers the script objects of each layer linked in (see
// object_registry.h), then runs the host. Static because its body depends on the program's
// build flags.
static inline int HostProgramMain(int argc, char** argv, bool console) {
#if PELMARIS_SCRIPT_HAS_DATA
  pelmaris::data::RegisterScriptObjects();
#endif
#if PELMARIS_SCRIPT_HAS_OLAP
  pelmaris::olap::RegisterScriptObjects();
#endif
#if PELMARIS_SCRIPT_HAS_MAIL
  pelmaris::mail::RegisterScriptObjects();
#endif
#if PELMARIS_SCRIPT_HAS_SPREADSHEET
  pelmaris::spreadsheet::RegisterScriptObjects();
#endif
  return RunHostProgram(argc, argv, console);
}

}  // namespace pelmaris::script
