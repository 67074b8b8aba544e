#include "platform/mail/smtp_client.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "platform/mail/curl_library.h"

namespace pelmaris::mail {
namespace {

struct Upload {
  std::string data;
  std::size_t at = 0;
};

std::size_t ReadChunk(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* upload = static_cast<Upload*>(user);
  const std::size_t n = std::min(size * count, upload->data.size() - upload->at);
  std::memcpy(buffer, upload->data.data() + upload->at, n);
  upload->at += n;
  return n;
}

// Keeps the server's last reply line; only incoming lines, so no credential is ever kept.
int Trace(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
  if (type != CURLINFO_HEADER_IN) return 0;
  std::string line(data, size);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  // A refusal stays: curl still says QUIT after it, and the server's goodbye is not the reason.
  auto& kept = *static_cast<std::string*>(user);
  const auto refusal = [](const std::string& reply) { return !reply.empty() && (reply[0] == '4' || reply[0] == '5'); };
  if (!line.empty() && (refusal(line) || !refusal(kept))) kept = line;
  return 0;
}

std::string RandomSeed() {
  std::random_device device;
  return std::to_string(device()) + std::to_string(device());
}

struct EasyDeleter {
  decltype(&curl_easy_cleanup) cleanup;
  void operator()(CURL* curl) const { cleanup(curl); }
};
struct ListDeleter {
  decltype(&curl_slist_free_all) free_all;
  void operator()(curl_slist* list) const { free_all(list); }
};

bool ValidServer(const std::string& server) {
  if (server.empty()) return false;
  return server.find_first_of(" \t\r\n/\\@?#:") == std::string::npos;
}

}  // namespace

std::string SmtpUrl(const SmtpSettings& settings) {
  const bool implicit_tls = settings.use_ssl && settings.port == 465;
  return std::string(implicit_tls ? "smtps://" : "smtp://") + settings.server + ":" + std::to_string(settings.port);
}

void SendMail(const SmtpSettings& settings, const MailMessage& message) {
  if (!ValidServer(settings.server)) throw MailError("The SMTP server name is not valid: \"" + settings.server + "\"");
  if (settings.port < 1 || settings.port > 65535) throw MailError("The SMTP server port is not valid.");
  const auto senders = ParseAddressList(message.from);
  if (senders.empty()) throw MailError("The message has no sender.");
  std::vector<std::string> recipients;
  for (const auto* list : {&message.to, &message.cc, &message.bcc}) {
    for (auto& address : ParseAddressList(*list)) recipients.push_back(std::move(address));
  }
  if (recipients.empty()) throw MailError("The message has no recipients.");

  const CurlLibrary& lib = CurlLibrary::System();
  static const bool initialised = lib.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  std::unique_ptr<CURL, EasyDeleter> curl(initialised ? lib.easy_init() : nullptr, EasyDeleter{lib.easy_cleanup});
  if (!curl) throw MailError("The mail library could not start.");

  std::unique_ptr<curl_slist, ListDeleter> rcpt(nullptr, ListDeleter{lib.slist_free_all});
  for (const auto& address : recipients) rcpt.reset(lib.slist_append(rcpt.release(), address.c_str()));
  const std::string from = "<" + senders.front() + ">";
  const std::string url = SmtpUrl(settings);
  Upload upload{WriteMime(message, RandomSeed())};
  std::string last_reply;
  char error_text[CURL_ERROR_SIZE] = "";

  CURL* c = curl.get();
  lib.easy_setopt(c, CURLOPT_URL, url.c_str());
  lib.easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  lib.easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
  lib.easy_setopt(c, CURLOPT_UPLOAD, 1L);
  lib.easy_setopt(c, CURLOPT_READFUNCTION, ReadChunk);
  lib.easy_setopt(c, CURLOPT_READDATA, &upload);
  lib.easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.data.size()));
  lib.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  lib.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  lib.easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(settings.use_ssl ? CURLUSESSL_ALL : CURLUSESSL_TRY));
  lib.easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  lib.easy_setopt(c, CURLOPT_DEBUGFUNCTION, Trace);
  lib.easy_setopt(c, CURLOPT_DEBUGDATA, &last_reply);
  lib.easy_setopt(c, CURLOPT_VERBOSE, 1L);
  lib.easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 60L);
  lib.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  if (const char* bundle = std::getenv("CURL_CA_BUNDLE"); bundle && *bundle) lib.easy_setopt(c, CURLOPT_CAINFO, bundle);
  if (settings.authenticate) {
    lib.easy_setopt(c, CURLOPT_USERNAME, settings.user.c_str());
    lib.easy_setopt(c, CURLOPT_PASSWORD, settings.password.c_str());
  }

  const CURLcode result = lib.easy_perform(c);
  if (result == CURLE_OK) return;
  std::string text = *error_text ? error_text : lib.easy_strerror(result);
  if (!last_reply.empty()) text += " (the server answered: " + last_reply + ")";
  throw MailError(text);
}

}  // namespace pelmaris::mail
