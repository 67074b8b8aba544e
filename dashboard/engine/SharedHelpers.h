#pragma once
// File and text helpers shared by the dashboard program's parts.
#include <cstddef>
#include <string>

#include "platform/core/collections.h"
#include "platform/core/cstring.h"
#include "platform/core/product_version.h"

using pelmaris::core::GetProductVersion;

// <local data>/Pelmaris/Dashboard/Styles, created (0700) when missing.
CString GetStylesFolder();
// The whole text of a file: the charset given, else as a script is read (the byte-order mark's
// encoding, else UTF-8 when the bytes are valid UTF-8, else the desktop's ANSI code page). A
// file that cannot be read gives the empty text.
CString ReadTextFile(const CString& path, const CString& charset);
// Appends to found every new file reference of an HTML or CSS text that ends with one of the
// profile's dependency extensions.
void CollectFileReferences(const CString& text, CStringArray& found);
// A full path among the known files for a bare file name (the same name first, then the name
// in a known file's folder); empty when none.
CString FindKnownFile(const CString& name, const CStringArray& known_files);
// 32 lower-case hexadecimal digits of a new GUID.
CString CreateGuidString();
// At most limit bytes of an open file and one more, so that a larger file shows as such.
std::string ReadAtMost(int fd, std::size_t limit);
