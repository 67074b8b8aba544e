#include "platform/script/host_program.h"

// Each layer built into the program registers its script objects (see object_registry.h).
#if PELMARIS_SCRIPT_HAS_DATA
namespace pelmaris::data { void RegisterScriptObjects(); }
#endif
#if PELMARIS_SCRIPT_HAS_OLAP
namespace pelmaris::olap { void RegisterScriptObjects(); }
#endif
#if PELMARIS_SCRIPT_HAS_MAIL
namespace pelmaris::mail { void RegisterScriptObjects(); }
#endif

int main(int argc, char** argv) {
#if PELMARIS_SCRIPT_HAS_DATA
  pelmaris::data::RegisterScriptObjects();
#endif
#if PELMARIS_SCRIPT_HAS_OLAP
  pelmaris::olap::RegisterScriptObjects();
#endif
#if PELMARIS_SCRIPT_HAS_MAIL
  pelmaris::mail::RegisterScriptObjects();
#endif
  return pelmaris::script::RunHostProgram(argc, argv, false);
}
