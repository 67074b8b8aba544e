#pragma once
// The host's own objects, which the ProgID registry holds from its creation on.
#include <utility>
#include <vector>

#include "platform/script/object_registry.h"

namespace pelmaris::script {

// Scripting.Dictionary, Scripting.FileSystemObject, WScript.Shell, VBScript.RegExp and an
// SQLDMO.Application without a server search (the data layer replaces it with one that searches).
std::vector<std::pair<const char16_t*, ObjectFactory>> HostObjectFactories();

// The readers of item values the host's own collections offer (a match collection's).
std::vector<std::pair<const void*, ItemValueReader>> HostItemValueReaders();

}  // namespace pelmaris::script
