#pragma once
// Failures while reading a project file's records.
#include <cstdint>

#include "platform/core/cstring.h"

class CArchive;

// A record that cannot belong to a saved project (a reference to nothing, an unknown step
// type, a negative count): the reader refuses the whole file.
[[noreturn]] void ThrowDamagedProject();
// A name that goes into SQL: a NUL inside it would cut the statement short.
void RefuseNulCharacter(const CString& name);
// A count read from the file; negative counts mean a damaged file.
int32_t ReadCount(CArchive& ar);
