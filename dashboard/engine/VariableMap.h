#pragma once
// Variable name to value; names compare exactly, the later of two equal names wins.
#include "platform/core/collections.h"

using VariableMap = CMapStringToString;
