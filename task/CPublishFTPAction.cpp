/*
 * Stores or loads an FTP action's fields after the base class's target, in the same order both
 * ways.
 */
#include "task/CPublishFTPAction.h"

void CPublishFTPAction::SerializeFields(CArchive& ar, std::uint32_t version) {
  CTaskAction::SerializeFields(ar, version);
  if (ar.IsStoring()) {
    ar << server << username << password << port << ssl << destFile << uploadDependencies;
  } else {
    ar >> server >> username >> password >> port >> ssl >> destFile >> uploadDependencies;
  }
}
