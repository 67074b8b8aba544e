#pragma once
// The host's own objects, which the ProgID registry holds from its creation on.
#include <utility>
#include <vector>

#include "platform/script/object_registry.h"

namespace pelmaris::script {

// Scripting.Dictionary, Scripting.FileSystemObject, WScript.Shell, VBScript.RegExp and an
// SQLDMO.Application without a server search (the data layer replaces it with one that searches).
std::vector<std::pair<const char16_t*, ObjectFactory>> HostObjectFactories();

}  // namespace pelmaris::script
