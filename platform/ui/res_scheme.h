#pragma once
// The "res" URL scheme: "res://<program>/<NAME>" serves the program's embedded files, names
// compared ignoring case. Unknown programs or names answer with a 404 page.
#include <span>
#include <string_view>

namespace pelmaris::ui {

using ResourceFinder = std::span<const unsigned char> (*)(std::string_view name);

// Makes the program's files reachable under res://<program>/ (program compared ignoring case).
void RegisterResourceProgram(std::string_view program, ResourceFinder finder);

// Registers the scheme with the web engine's context. WebKit keeps one handler per scheme and
// context, so this runs once, before the first page loads; later calls do nothing.
void RegisterResScheme();

// The content type served for a file name ("text/html", "image/gif" ...).
const char* ResContentType(std::string_view name);

}  // namespace pelmaris::ui
