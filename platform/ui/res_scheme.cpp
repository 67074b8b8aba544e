/*
 * Answers web view requests for embedded files straight from memory. Registration stores a
 * program's finder in one map under its lower-cased name. A request looks the finder up by the
 * URL's host, hands it the file name and sends the bytes it returns, or a 404 page when either
 * step yields nothing. The map is read at request time, so a program may be added after the scheme
 * is registered.
 */
#include "platform/ui/res_scheme.h"

#include <map>
#include <mutex>
#include <string>

#include <webkit2/webkit2.h>

#include "platform/ui/url_parts.h"

namespace pelmaris::ui {
namespace {

// Folds only A to Z, so the bytes of UTF-8 sequences pass unchanged.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::map<std::string, ResourceFinder>& Programs() {
  static std::map<std::string, ResourceFinder> programs;
  return programs;
}

const char kNotFoundPage[] =
    "<html><head><title>404 Not Found</title></head>"
    "<body><h1>404 Not Found</h1><p>The page is not part of this program.</p></body></html>";

// The stream reads data in place and, with no free function given, never releases it, so the bytes
// must outlive the response.
void Respond(WebKitURISchemeRequest* request, const void* data, std::size_t size, const char* type, int status) {
  GInputStream* stream = g_memory_input_stream_new_from_data(data, static_cast<gssize>(size), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, status, status == 200 ? "OK" : "Not Found");
  webkit_uri_scheme_response_set_content_type(response, type);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void OnResRequest(WebKitURISchemeRequest* request, gpointer) {
  const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
  const UrlParts parts = SplitUrl(uri);
  std::string name(parts.path.utf8_str().data());
  if (name.starts_with('/')) name.erase(0, 1);
  // A path of "/Help.htm?x=1" reaches the finder as "Help.htm", its case kept; a query left on
  // would also hide the suffix that decides the content type.
  if (const std::size_t query = name.find('?'); query != std::string::npos) name.erase(query);
  const auto program = Programs().find(Lower(parts.host.utf8_str().data()));
  if (program != Programs().end()) {
    const std::span<const unsigned char> bytes = program->second(name);
    // An empty span means not found, so a file of zero length gets the 404 page too.
    if (!bytes.empty()) {
      Respond(request, bytes.data(), bytes.size(), ResContentType(name), 200);
      return;
    }
  }
  // The size leaves out the array's closing NUL, which is not part of the page.
  Respond(request, kNotFoundPage, sizeof(kNotFoundPage) - 1, "text/html", 404);
}

}  // namespace

void RegisterResourceProgram(std::string_view program, ResourceFinder finder) {
  Programs()[Lower(program)] = finder;
}

void RegisterResScheme() {
  static std::once_flag once;
  std::call_once(once, [] {
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "res", OnResRequest, nullptr, nullptr);
    // Pages of the scheme may load each other and their images.
    webkit_security_manager_register_uri_scheme_as_local(webkit_web_context_get_security_manager(context), "res");
  });
}

const char* ResContentType(std::string_view name) {
  const std::string lower = Lower(name);
  const auto ends = [&](std::string_view suffix) { return lower.ends_with(suffix); };
  if (ends(".htm") || ends(".html")) return "text/html";
  if (ends(".gif")) return "image/gif";
  if (ends(".png")) return "image/png";
  if (ends(".jpg") || ends(".jpeg")) return "image/jpeg";
  if (ends(".css")) return "text/css";
  if (ends(".js")) return "text/javascript";
  if (ends(".svg")) return "image/svg+xml";
  return "application/octet-stream";
}

}  // namespace pelmaris::ui
