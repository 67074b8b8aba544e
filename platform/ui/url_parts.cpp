/*
 * Takes a URL apart by narrowing one view of it: fragment first, then scheme, then a host after
 * "//"; what is left is the path. Cutting the fragment first keeps a ":" or "/" inside it out of
 * the later searches.
 */
#include "platform/ui/url_parts.h"

#include "platform/core/percent_encoding.h"
#include "platform/ui/wx_text.h"

namespace pelmaris::ui {
namespace {

wxString Decode(std::string_view piece) { return ToWx(core::PercentDecode(CString(std::string(piece)))); }

}  // namespace

UrlParts SplitUrl(std::string_view url) {
  UrlParts parts;
  std::string_view rest = url;
  const std::size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    parts.fragment = Decode(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  const std::size_t colon = rest.find(':');
  // A "/" before the colon makes it part of a path, as in "a/b:c". Without any "/" find gives
  // npos, so "about:blank" still yields "about".
  if (colon != std::string_view::npos && rest.find('/') > colon) {
    parts.scheme = wxString::FromUTF8(rest.data(), colon);
    rest = rest.substr(colon + 1);
  }
  if (rest.starts_with("//")) {
    rest = rest.substr(2);
    const std::size_t slash = rest.find('/');
    parts.host = Decode(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  parts.path = Decode(rest);
  const std::size_t last_slash = rest.rfind('/');
  parts.last_segment = Decode(last_slash == std::string_view::npos ? rest : rest.substr(last_slash + 1));
  return parts;
}

}  // namespace pelmaris::ui
