#include "task/CCopyReportAction.h"

void CCopyReportAction::SerializeFields(CArchive& ar, std::uint32_t version) {
  CTaskAction::SerializeFields(ar, version);
  if (ar.IsStoring()) {
    ar << destFile << copyDependenciesToo;
  } else {
    ar >> destFile >> copyDependenciesToo;
  }
}
