#pragma once
// The open-file dialog of the text-file commands. The windows install it; without one (tests
// and unattended runs) every choice is cancelled.
#include <functional>
#include <optional>

#include "platform/core/collections.h"

struct TextFileChoice {
  CString start_folder;       // where the dialog opens; empty for the current folder
  bool must_exist = true;     // the link command's dialog; the file list's accepts typed names
};

// The chosen paths in the dialog's order; nullopt when cancelled.
using TextFileChooser = std::function<std::optional<CStringArray>(const TextFileChoice&)>;

void SetTextFileChooser(TextFileChooser chooser);
std::optional<CStringArray> ChooseTextFiles(const TextFileChoice& choice);

// "Text files (*.txt; *.csv)|*.txt;*.csv|All files (*.*)|*.*||" in the toolkit's form.
inline constexpr const char16_t* kTextFileFilter = u"Text files (*.txt; *.csv)|*.txt;*.csv|All files (*.*)|*.*";
