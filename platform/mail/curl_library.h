#pragma once
// libcurl's functions, looked up when the first mail is sent: programs that never send one,
// the script host above all, start without its tree of libraries.
#include <curl/curl.h>

namespace pelmaris::mail {

class CurlLibrary {
 public:
  // Throws MailError naming the library when it or one of its functions cannot be loaded.
  explicit CurlLibrary(const char* soname);
  CurlLibrary(const CurlLibrary&) = delete;
  CurlLibrary& operator=(const CurlLibrary&) = delete;

  // The system's libcurl, loaded by the first call and kept for the process's life.
  static const CurlLibrary& System();

  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

}  // namespace pelmaris::mail
