#include "task/TaskRequestFile.h"

#include "platform/core/archive.h"
#include "platform/core/file.h"

TaskRequest ReadTaskRequest(const CString& path) {
  CFile file(path, CFile::modeRead | CFile::shareDenyWrite);
  CArchive ar(&file, CArchive::load, 4096);
  TaskRequest request;
  ar >> request.dashboard;
  std::int32_t count = 0;
  ar >> count;
  if (count < 0) throw CArchiveException(CArchiveException::badIndex, path);
  for (std::int32_t project_idx = 0; project_idx < count; ++project_idx) {
    CString project;
    ar >> project;  // a count larger than the file ends here with the end-of-file exception
    request.projects.Add(project);
  }
  ar >> count;
  if (count < 0) throw CArchiveException(CArchiveException::badIndex, path);
  for (std::int32_t pair_idx = 0; pair_idx < count; ++pair_idx) {
    CString key;
    CString value;
    ar >> key >> value;
    request.pairs.emplace_back(key, value);
  }
  return request;
}
