// The entry of the script objects module (layer_module.h): built into the module only, with
// PELMARIS_SCRIPT_HAS_<LAYER> defined for each layer it holds.
#include "platform/script/host_program.h"

extern "C" __attribute__((visibility("default"))) void PelmarisRegisterLayerObjects() {
#if PELMARIS_SCRIPT_HAS_DATA
  pelmaris::data::RegisterScriptObjects();
#endif
#if PELMARIS_SCRIPT_HAS_OLAP
  pelmaris::olap::RegisterScriptObjects();
#endif
#if PELMARIS_SCRIPT_HAS_SPREADSHEET
  pelmaris::spreadsheet::RegisterScriptObjects();
#endif
}
