#pragma once
// The files a dashboard's templates refer to: references with folder parts reduced to bare
// names, missing files imported as dependency records, and the preview page of one file.
// The dialogs come in through a runner, so the scan runs without a window.
#include <functional>

#include "platform/core/collections.h"
#include "platform/core/dialog_logic.h"

class CDashboardDoc;

// Shows a dialog and answers IDOK or IDCANCEL; RunModal unless a caller passes its own.
using DialogRunner = std::function<int(CDialogLogic&)>;
int RunDialog(const DialogRunner& runner, CDialogLogic& dialog);

// The text after the last "/" or "\" (the later one); the whole text without either.
CString FileNamePart(const CString& path);

// Collects the references of text; every reference r found as a file in source_folder
// (source_folder + "/" + r, its "\" read as core::FileSystemPath reads them) joins known_files. When some references hold a
// folder part, asks which to reduce (the find-and-replace dialog) and returns the accepted
// ones, each to be replaced by its FileNamePart; the caller makes the replacements.
CStringArray CheckFolderReferences(const CString& text, const CString& source_folder, CStringArray& known_files,
                                   const DialogRunner& runner = {});

// Asks for and imports every file the dashboard's and the reports' templates refer to that is
// not a dependency yet (names compared ignoring case); references of an imported text join
// the same scan. Skipped files are recorded so that the next scan does not ask again. Returns
// the number of records added; the caller marks the document modified.
int ScanTemplateDependencies(CDashboardDoc& document, CStringArray& known_files, const DialogRunner& runner = {});

// Writes folder + "/temp.htm", the preview page of the file name beside it, and returns its
// path (empty when folder is empty or the page cannot be written). The name goes into the page
// percent-encoded and HTML-escaped.
CString WritePreviewPage(const CString& folder, const CString& name, bool valid);

// True for the names kept as UTF-16 text ("js" and "css" after the last ".", any case).
bool IsTextDependencyName(const CString& name);

// The file-open filter of the import dialogs' "Browse...": the name's extension first when the
// name has a "." after its first character (wx form, without MFC's closing "||").
CString DependencyBrowseFilter(const CString& name);
// False, with the message shown, for a name that would reach outside the folder it is
// extracted to ("/", "\", "..", or empty).
bool CheckDependencyName(const CString& name);

// UTF-16LE code units without a byte-order mark, as text dependencies store their text.
std::vector<std::uint8_t> Utf16Bytes(const CString& text);
