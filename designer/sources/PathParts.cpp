/*
 * Splits a path just after its last "/", so FolderPart plus FileNamePart gives the path again.
 */
#include "designer/sources/PathParts.h"

CString FileNamePart(const CString& path) { return path.Mid(path.ReverseFind(u'/') + 1); }

CString FolderPart(const CString& path) { return path.Left(path.ReverseFind(u'/') + 1); }
