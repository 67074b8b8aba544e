#include "platform/mail/curl_library.h"

#include <dlfcn.h>

#include <string>

#include "platform/mail/smtp_client.h"

namespace pelmaris::mail {
namespace {

// The versioned name: the unversioned one comes only with the development files.
constexpr const char* kSystemCurl = "libcurl.so.4";

std::string LoadError(const char* soname) {
  const char* reason = dlerror();
  return std::string("The mail library ") + soname + " could not be loaded" + (reason ? std::string(": ") + reason : ".");
}

template <typename Function>
void Find(void* handle, const char* soname, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  if (function) return;
  const std::string error = LoadError(soname);
  dlclose(handle);
  throw MailError(error);
}

}  // namespace

CurlLibrary::CurlLibrary(const char* soname) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) throw MailError(LoadError(soname));
  Find(handle, soname, "curl_global_init", global_init);
  Find(handle, soname, "curl_easy_init", easy_init);
  Find(handle, soname, "curl_easy_setopt", easy_setopt);
  Find(handle, soname, "curl_easy_perform", easy_perform);
  Find(handle, soname, "curl_easy_cleanup", easy_cleanup);
  Find(handle, soname, "curl_easy_strerror", easy_strerror);
  Find(handle, soname, "curl_slist_append", slist_append);
  Find(handle, soname, "curl_slist_free_all", slist_free_all);
}

const CurlLibrary& CurlLibrary::System() {
  static const CurlLibrary library(kSystemCurl);
  return library;
}

}  // namespace pelmaris::mail
