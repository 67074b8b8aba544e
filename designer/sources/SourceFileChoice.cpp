/*
 * Keeps one chooser callback for the whole process and forwards file requests to it; without one
 * the answer is an empty list.
 */
#include "designer/sources/SourceFileChoice.h"

namespace {

SourceFileChooser& Chooser() {
  static SourceFileChooser chooser;
  return chooser;
}

}  // namespace

void SetSourceFileChooser(SourceFileChooser chooser) { Chooser() = std::move(chooser); }

std::vector<CString> ChooseSourceFiles(const SourceFileChoice& choice) {
  if (!Chooser()) return {};
  return Chooser()(choice);
}
