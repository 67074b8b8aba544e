#pragma once
// WScript.Shell's Exec (a started program whose output the script reads) and SpecialFolders.
#include "platform/core/dispatch.h"

namespace pelmaris::script {

// Starts the command line (split like Run's); its output goes to private files the script
// reads through StdOut and StdErr once the program has ended.
core::Variant StartExec(const CString& command_line);

// The folder for a special-folder name ("Desktop", "MyDocuments", "Templates", "Fonts",
// "AppData"); empty for names with no counterpart here.
CString SpecialFolderPath(const CString& name);
core::Variant SpecialFoldersCollection();

}  // namespace pelmaris::script
