#include "browser/document/ArchiveListFile.h"

#include "platform/core/file.h"

bool LoadArchiveListFile(const CString& path, const std::function<void(CArchive&)>& load) {
  CFileStatus status;
  if (!CFile::GetStatus(path, status)) return true;
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return false;
  if (file.GetLength() == 0) return true;
  try {
    CArchive archive(&file, CArchive::load, 4096);
    load(archive);
    archive.Close();
  } catch (const CException&) {
    return false;  // the caller learns that the file must not be replaced
  }
  return true;
}

bool SaveArchiveListFile(const CString& path, const std::function<void(CArchive&)>& store) {
  try {
    pelmaris::core::StoreArchiveFile(path, store);
    return true;
  } catch (const CException&) {
    return false;  // the old file is untouched; the caller reports it
  }
}
