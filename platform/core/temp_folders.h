#pragma once
// The programs' temporary folders, <data>/Pelmaris/Temp/<name>. Each folder made there through
// CreateDirectoryRecursive records the process that made it (in an extended attribute, so the
// folder holds only what its program writes): the machine and its boot, the process namespace,
// the process id and start time. A program that is killed or crashes leaves its folders behind;
// the next start of any program of the suite on that machine removes them.
#include <string>

namespace pelmaris::core {

// Records this process as the owner of a folder it has just made, when the folder lies
// directly in the temporary folder (temp_folder: its path). Where the file system keeps no
// extended attributes the folder has no owner, and stays.
void RecordTempFolderOwner(const std::string& folder, const std::string& temp_folder);

// Removes the temporary folders whose owner has ended, unless a running program was given a
// path inside one on its command line (a request file waiting for the program that reads it).
// Only real folders of this user are removed; links are neither followed nor removed, and what
// is mounted inside a folder stays with the folders that lead to it. A folder
// whose owner ran on another machine or in another process namespace (a shared home folder, a
// container) stays, as does one with a record that names no place (made by an older version):
// whether their owners live cannot be told from here. Names are taken as the bytes they are.
void RemoveAbandonedTempFolders();

}  // namespace pelmaris::core
