#include "designer/model/ProjectFileError.h"

#include "platform/core/archive.h"

void ThrowDamagedProject() { AfxThrowArchiveException(CArchiveException::badSchema); }

int32_t ReadCount(CArchive& ar) {
  int32_t count = 0;
  ar >> count;
  if (count < 0) ThrowDamagedProject();
  return count;
}
