/*
 * Keeps one program-wide chooser, empty until set; the function-local static makes it usable even
 * during static initialisation.
 */
#include "designer/textfiles/TextFileChooser.h"

namespace {

TextFileChooser& Installed() {
  static TextFileChooser chooser;
  return chooser;
}

}  // namespace

void SetTextFileChooser(TextFileChooser chooser) { Installed() = std::move(chooser); }

std::optional<CStringArray> ChooseTextFiles(const TextFileChoice& choice) {
  if (!Installed()) return std::nullopt;
  return Installed()(choice);
}
