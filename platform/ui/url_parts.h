#pragma once
// A URL split the way link handlers need it. Each piece is cut from the raw text first and
// percent-decoded afterwards, so an encoded "/", "#" or "%" inside a name never moves a cut.
#include <string>
#include <string_view>

#include <wx/string.h>

namespace pelmaris::ui {

// The pieces of url. Handlers that must cut a piece further before decoding (a name holding
// an encoded separator) read the raw URL instead.
struct UrlParts {
  wxString scheme;        // "res", "http", "about" ...
  wxString host;          // "tarnwick"
  wxString path;          // "/DIMENSION.HTM" (with its query, if any)
  wxString last_segment;  // text after the path's last "/"
  wxString fragment;      // text after the first "#", without it
};

UrlParts SplitUrl(std::string_view url);

}  // namespace pelmaris::ui
