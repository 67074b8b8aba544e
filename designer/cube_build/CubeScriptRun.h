#pragma once
// Writing the cube script and starting it with the script host.
#include <memory>

#include "designer/model/TarnwickDoc.h"
#include "platform/core/process.h"

// Writes lines as UTF-16 LE with a byte-order mark and CR LF line ends. The file is created
// readable by its owner only, since it holds connection strings. Throws CFileException.
void WriteScriptFile(const CString& path, const CStringArray& lines);

// How the host runs the script: its output to cube.log and cube.err in the folder (UTF-16),
// or, for an unattended build with a log, both appended to the log as 8-bit text.
pelmaris::core::ProcessOptions ScriptProcessOptions(const CString& folder, const CString& log_path);

// Writes folder/cube.vbs for the document and starts it. Interactive (batch and preview 0):
// runs the build progress dialog and opens the built cube in the browser when it ends with
// OK. Returns the started process (ended by then when interactive), or null, after telling
// the user, when the host could not be started. Throws CUserException when a statement is refused and CFileException
// when the script cannot be written; nothing is started then.
std::unique_ptr<pelmaris::core::Process> GenerateCubeScript(CTarnwickDoc& doc, const CString& folder, int batch,
                                                            int preview);
