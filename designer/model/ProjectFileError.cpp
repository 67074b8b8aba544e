#include "designer/model/ProjectFileError.h"

#include "platform/core/archive.h"

void ThrowDamagedProject() { AfxThrowArchiveException(CArchiveException::badSchema); }

void RefuseNulCharacter(const CString& name) {
  if (name.Find(u'\0') >= 0) ThrowDamagedProject();
}

int32_t ReadCount(CArchive& ar) {
  int32_t count = 0;
  ar >> count;
  if (count < 0) ThrowDamagedProject();
  return count;
}
