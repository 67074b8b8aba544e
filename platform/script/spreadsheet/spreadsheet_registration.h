#pragma once
// The spreadsheet stand-in's entry points (library pelmaris_spreadsheet_script).
#include "platform/core/program_folder.h"
#include "platform/core/registry.h"

namespace pelmaris::spreadsheet {

// Registers "Excel.Application" with the script host's object registry and the stand-in's
// version under HKEY_CLASSES_ROOT. Safe to call more than once.
void RegisterScriptObjects();

// Only the HKEY_CLASSES_ROOT entry, for programs that ask which spreadsheet version is
// installed (the stand-in runs in this installation's script host) without linking it.
inline void RegisterClassesRoot() {
  core::RegisterClassesRootValue(u"Excel.Application\\CurVer", u"", core::RegistryValue::String(u"Excel.Application.16"));
}

// The entry for a program of this installation: the stand-in is there when wscript is beside it.
inline void RegisterClassesRootIfInstalled() {
  if (core::FindSiblingProgram(u"wscript")) RegisterClassesRoot();
}

}  // namespace pelmaris::spreadsheet
