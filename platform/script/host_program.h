#pragma once
// The command line of the cscript and wscript programs: options, script file, arguments.
#include "platform/core/file_size_limit.h"
#include "platform/script/layer_module.h"

// The build defines PELMARIS_SCRIPT_HAS_<LAYER> on the programs, and on the script objects
// module (layer_module.h), for each layer built with them.
#if PELMARIS_SCRIPT_HAS_DATA
#include "platform/data/script_stream.h"
#include "platform/script/object_registry.h"
namespace pelmaris::data { void RegisterScriptObjects(); }
#endif
#if PELMARIS_SCRIPT_HAS_OLAP
namespace pelmaris::olap { void RegisterScriptObjects(); }
#endif
#if PELMARIS_SCRIPT_HAS_MAIL
namespace pelmaris::mail { void RegisterScriptObjects(); }
#endif
#if PELMARIS_SCRIPT_HAS_SPREADSHEET
#include "platform/script/spreadsheet/spreadsheet_registration.h"
#endif

namespace pelmaris::script {

// Runs the program and returns its exit code (0, WScript.Quit's code, 64 compile error or
// bad usage, 65 run-time error, 66 unreadable script file). The console host prints its
// banner unless told not to; the windowed host never does.
int RunHostProgram(int argc, char** argv, bool console);

// The programs' main: registers the script objects of the layers linked in (see
// object_registry.h) and has the module load the others when first needed, then runs the
// host. Static because its body depends on the program's build flags.
static inline int HostProgramMain(int argc, char** argv, bool console) {
  pelmaris::core::FailWritesPastFileSizeLimit();
  UseLayerModule({
#if PELMARIS_SCRIPT_HAS_DATA
      u"SQLDMO.Application",
#endif
  });
#if PELMARIS_SCRIPT_HAS_DATA
  RegisterProgId(u"ADODB.Stream", pelmaris::data::NewScriptStream);  // the preview scripts' reader
#endif
#if PELMARIS_SCRIPT_HAS_SPREADSHEET
  pelmaris::spreadsheet::RegisterClassesRoot();  // scripts look for the application before they create it
#endif
#if PELMARIS_SCRIPT_HAS_MAIL
  pelmaris::mail::RegisterScriptObjects();
#endif
  return RunHostProgram(argc, argv, console);
}

}  // namespace pelmaris::script
