#include "task/FileChoice.h"

namespace {

FileChooser& Chooser() {
  static FileChooser chooser;
  return chooser;
}

}  // namespace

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

void SetFileChooser(FileChooser chooser) { Chooser() = std::move(chooser); }

std::vector<CString> ChooseFiles(const FileChoice& choice) {
  if (!Chooser()) return {};
  return Chooser()(choice);
}

bool BrowseInto(CString& member, FileChoice choice) {
  choice.initial = member;
  const std::vector<CString> chosen = ChooseFiles(choice);
  if (chosen.empty()) return false;
  member = chosen.front();
  return true;
}
