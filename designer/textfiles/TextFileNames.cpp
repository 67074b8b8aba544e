/*
 * Checks file names against the one-dot limit and derives table names from them.
 * AcceptTextFileName cuts off the folder itself, while TableNameFromFileName expects a bare file
 * name.
 */
#include "designer/textfiles/TextFileNames.h"

#include "designer/sources/PathParts.h"
#include "platform/core/ui_services.h"

bool AcceptTextFileName(const CString& path) {
  const CString name = FileNamePart(path);
  int dots = 0;
  for (char16_t ch : name.Str()) dots += ch == u'.';
  if (dots <= 1) return true;
  AfxMessageBox(u"Sorry, this file can not be processed because its name contains more than one dot character.\r\n\r\n" +
                    name +
                    u"\r\n\r\nThis is due to a limitation in Microsoft OleDB text driver. You must rename this file to "
                    u"process it.",
                MB_OK);
  return false;
}

CString TableNameFromFileName(const CString& name) {
  const int length = name.GetLength();
  if (length > 4 && name[length - 4] == u'.') return name.Left(length - 4);
  // In "data.json" the dot is at index 9 - 5 = 4, which leaves "data". The strict length tests
  // keep a name such as ".csv" whole instead of returning an empty one.
  if (length > 5 && name[length - 5] == u'.') return name.Left(length - 5);
  return name;
}
