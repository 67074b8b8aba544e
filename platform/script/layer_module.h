#pragma once
// The script objects of the data, cube and spreadsheet layers, for the script host programs:
// they live in a module beside the programs, loaded by the first CreateObject that needs one,
// so that a script using none starts without their libraries (ODBC, SQLite, the spreadsheet
// writers and the crypto library under them).
#include <initializer_list>

namespace pelmaris::script {

// The module's name in the programs' folder; it exports kLayerModuleEntry, which registers the
// layers' ProgIDs.
inline constexpr const char* kLayerModuleName = "script_layers.so";
inline constexpr const char* kLayerModuleEntry = "PelmarisRegisterLayerObjects";

// Has the module loaded when a ProgID is missing, or when one of `replaced`, host objects the
// module registers again, is first created.
void UseLayerModule(std::initializer_list<const char16_t*> replaced);

}  // namespace pelmaris::script
