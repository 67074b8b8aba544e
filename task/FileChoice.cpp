#include "task/FileChoice.h"

#include "task/CTaskServices.h"

FileChoice OpenChoice(const CString& filter, bool multiple) {
  FileChoice choice;
  choice.filter = filter;
  choice.multiple = multiple;
  return choice;
}

FileChoice SaveChoice(const CString& filter, const CString& default_extension) {
  FileChoice choice;
  choice.open = false;
  choice.filter = filter;
  choice.default_extension = default_extension;
  return choice;
}

bool BrowseInto(const CTaskServices& services, CString& member, FileChoice choice) {
  choice.initial = member;
  const std::vector<CString> chosen = services.chooseFiles(choice);
  if (chosen.empty()) return false;
  member = chosen.front();
  return true;
}
