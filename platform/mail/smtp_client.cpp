#include "platform/mail/smtp_client.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "platform/mail/curl_library.h"
#include "platform/mail/mail_address.h"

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

// What the session said, as far as it explains a failure: the answer to the last command only
// (a reply to an earlier step is no reason), whether that command was EHLO or RCPT and, for
// RCPT, its address. Of outgoing lines nothing else is kept, so no credential ever is.
struct Conversation {
  std::string reply;
  std::string command;
  std::string recipient;
  std::string step;           // the verb of the last step begun (EHLO, STAR, AUTH, MAIL, RCPT, DATA)
  bool message_sent = false;  // the message went out, its confirmation had not come
  bool quitting = false;
  bool smtputf8 = false;  // the server's greeting offers addresses in UTF-8
};

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// What a closed connection was doing at each step, by the step's verb; null for verbs that are
// no step (a login's continuation lines).
const char* ClosedAt(const std::string& verb) {
  static const std::pair<const char*, const char*> kSteps[] = {
      {"EHLO", "at the greeting (EHLO)"}, {"HELO", "at the greeting (HELO)"}, {"STAR", "at the start of TLS (STARTTLS)"},
      {"AUTH", "during the login (AUTH)"}, {"MAIL", "at the sender (MAIL FROM)"}, {"RCPT", "at the recipient"},
      {"DATA", "before taking the message (DATA)"},
  };
  for (const auto& [step, words] : kSteps) {
    if (verb == step) return words;
  }
  return nullptr;
}

int Trace(CURL*, curl_infotype type, char* data, std::size_t size, void* user) {
  auto& talk = *static_cast<Conversation*>(user);
  if (type == CURLINFO_DATA_OUT) {
    talk.reply.clear();
    talk.message_sent = true;
  }
  if (type != CURLINFO_HEADER_OUT && type != CURLINFO_HEADER_IN) return 0;
  std::string line(data, size);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  if (type == CURLINFO_HEADER_OUT) {
    const std::string verb = Upper(line.substr(0, 4));
    // After a failure curl says goodbye: the server's answer to that is not the reason.
    if (verb == "QUIT") {
      talk.quitting = true;
      return 0;
    }
    // Only the verbs a failure is told by: a login's lines are never kept.
    if (ClosedAt(verb)) talk.step = verb;
    talk.command = verb == "EHLO" || verb == "RCPT" ? verb : std::string();
    talk.reply.clear();
    if (talk.command == "EHLO") talk.smtputf8 = false;
    const auto open = line.find('<');
    if (talk.command == "RCPT" && open != std::string::npos) talk.recipient = line.substr(open + 1, line.find('>', open) - open - 1);
    return 0;
  }
  if (line.empty() || talk.quitting) return 0;
  talk.reply = line;
  if (talk.command == "EHLO" && line.size() > 4 && line.compare(0, 3, "250") == 0 && Upper(line.substr(4)) == "SMTPUTF8") talk.smtputf8 = true;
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

namespace {

// The addresses as the envelope carries them (domains in ASCII) beside those the message gave.
struct Envelope {
  std::string from;
  std::vector<std::string> recipients;
  std::vector<std::string> given;  // from, then the recipients
  bool needs_smtputf8 = false;
};

std::string EnvelopeAddress(const std::string& address, Envelope& envelope) {
  std::string reason;
  const auto ascii = WithAsciiDomain(address, &reason);
  if (!ascii) throw MailError("The address \"" + address + "\" has no valid domain: " + reason);
  envelope.given.push_back(address);
  envelope.needs_smtputf8 = envelope.needs_smtputf8 || HasNonAsciiLocalPart(address);
  return *ascii;
}

// The sender is the address alone, whatever name goes with it.
Envelope MakeEnvelope(const MailMessage& message) {
  const auto senders = ParseAddressList(message.from, "From");
  if (senders.empty()) throw MailError("The message has no sender.");
  Envelope envelope;
  envelope.from = EnvelopeAddress(senders.front().address, envelope);
  const std::pair<const std::string*, const char*> lists[] = {{&message.to, "To"}, {&message.cc, "Cc"}, {&message.bcc, "Bcc"}};
  for (const auto& [list, field] : lists) {
    for (const auto& box : ParseAddressList(*list, field)) envelope.recipients.push_back(EnvelopeAddress(box.address, envelope));
  }
  if (envelope.recipients.empty()) throw MailError("The message has no recipients.");
  return envelope;
}

// The first address whose local part is outside ASCII.
std::string NonAsciiAddress(const Envelope& envelope) {
  for (const auto& address : envelope.given) {
    if (HasNonAsciiLocalPart(address)) return address;
  }
  return {};
}

// One connection to the server: TLS, login and the trace of what it answers.
class Session {
 public:
  explicit Session(const SmtpSettings& settings)
      : lib_(CurlLibrary::System()), url_(SmtpUrl(settings)), timeout_(std::max(settings.timeout_seconds, 1)) {
    static const bool initialised = lib_.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    curl_.reset(initialised ? lib_.easy_init() : nullptr);
    if (!curl_) throw MailError("The mail library could not start.");
    CURL* c = curl_.get();
    lib_.easy_setopt(c, CURLOPT_URL, url_.c_str());
    lib_.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    lib_.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    lib_.easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(settings.use_ssl ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    lib_.easy_setopt(c, CURLOPT_ERRORBUFFER, error_text_);
    lib_.easy_setopt(c, CURLOPT_DEBUGFUNCTION, Trace);
    lib_.easy_setopt(c, CURLOPT_DEBUGDATA, &talk_);
    lib_.easy_setopt(c, CURLOPT_VERBOSE, 1L);
    const long timeout = std::max(settings.timeout_seconds, 1);
    lib_.easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeout);
    lib_.easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    lib_.easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    lib_.easy_setopt(c, CURLOPT_LOW_SPEED_TIME, timeout);
    lib_.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    if (const char* bundle = std::getenv("CURL_CA_BUNDLE"); bundle && *bundle) lib_.easy_setopt(c, CURLOPT_CAINFO, bundle);
    if (settings.authenticate) {
      lib_.easy_setopt(c, CURLOPT_USERNAME, settings.user.c_str());
      lib_.easy_setopt(c, CURLOPT_PASSWORD, settings.password.c_str());
    }
  }

  const CurlLibrary& Lib() const { return lib_; }
  CURL* Handle() const { return curl_.get(); }
  const Conversation& Talk() const { return talk_; }

  // Runs what the options ask; a failure throws with curl's reason and the server's answer.
  void Perform(const Envelope& envelope) {
    const CURLcode result = lib_.easy_perform(curl_.get());
    if (result == CURLE_OK) return;
    const std::string reason = *error_text_ ? error_text_ : lib_.easy_strerror(result);
    if (result == CURLE_OPERATION_TIMEDOUT) {
      const std::string bound = std::to_string(timeout_) + (timeout_ == 1 ? " second " : " seconds ");
      throw MailError("The server did not answer within " + bound + WhereInSession(envelope) + ".");
    }
    const bool closed = result == CURLE_RECV_ERROR || result == CURLE_SEND_ERROR || result == CURLE_GOT_NOTHING;
    if (closed && talk_.reply.empty()) {
      throw MailError("The server closed the connection " + WhereInSession(envelope) + ".");
    }
    if (talk_.command == "RCPT" && !talk_.reply.empty() && (talk_.reply[0] == '4' || talk_.reply[0] == '5')) {
      throw MailError("The server refused the recipient " + Given(envelope, talk_.recipient) + ": " + talk_.reply);
    }
    throw MailError(talk_.reply.empty() ? reason : reason + " (the server answered: " + talk_.reply + ")");
  }

 private:
  std::string WhereInSession(const Envelope& envelope) const {
    if (talk_.message_sent) return "after the message was sent, before confirming it (it may have arrived)";
    if (talk_.step.empty()) return "before it greeted";
    if (talk_.step == "RCPT") return std::string(ClosedAt(talk_.step)) + " " + Given(envelope, talk_.recipient) + " (RCPT TO)";
    return ClosedAt(talk_.step);
  }

  // An envelope address as the message gave it.
  static std::string Given(const Envelope& envelope, const std::string& sent) {
    for (std::size_t i = 0; i < envelope.recipients.size(); ++i) {
      if (envelope.recipients[i] == sent) return envelope.given[i + 1];
    }
    return sent;
  }

  const CurlLibrary& lib_;
  const std::string url_;
  const int timeout_;
  std::unique_ptr<CURL, EasyDeleter> curl_{nullptr, EasyDeleter{lib_.easy_cleanup}};
  Conversation talk_;
  char error_text_[CURL_ERROR_SIZE] = "";
};

// Whether the server offers SMTPUTF8: a connection that greets and logs in, and sends nothing.
bool OffersSmtpUtf8(const SmtpSettings& settings, const Envelope& envelope) {
  Session session(settings);
  session.Lib().easy_setopt(session.Handle(), CURLOPT_CONNECT_ONLY, 1L);
  session.Perform(envelope);
  return session.Talk().smtputf8;
}

}  // namespace

void SendMail(const SmtpSettings& settings, const MailMessage& message) {
  if (!ValidServer(settings.server)) throw MailError("The SMTP server name is not valid: \"" + settings.server + "\"");
  if (settings.port < 1 || settings.port > 65535) throw MailError("The SMTP server port is not valid.");
  const Envelope envelope = MakeEnvelope(message);
  Upload upload{WriteMime(message, RandomSeed())};
  // Letters outside ASCII before the "@" reach only a server that takes them; curl then
  // declares SMTPUTF8 on MAIL FROM itself.
  if (envelope.needs_smtputf8 && !OffersSmtpUtf8(settings, envelope)) {
    throw MailError("The address \"" + NonAsciiAddress(envelope) +
                    "\" has letters outside ASCII before the \"@\", and the server offers no SMTPUTF8 to take them.");
  }

  Session session(settings);
  const CurlLibrary& lib = session.Lib();
  std::unique_ptr<curl_slist, ListDeleter> rcpt(nullptr, ListDeleter{lib.slist_free_all});
  for (const auto& address : envelope.recipients) rcpt.reset(lib.slist_append(rcpt.release(), address.c_str()));
  const std::string from = "<" + envelope.from + ">";
  CURL* c = session.Handle();
  lib.easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
  lib.easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
  lib.easy_setopt(c, CURLOPT_UPLOAD, 1L);
  lib.easy_setopt(c, CURLOPT_READFUNCTION, ReadChunk);
  lib.easy_setopt(c, CURLOPT_READDATA, &upload);
  lib.easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.data.size()));
  session.Perform(envelope);
}

}  // namespace pelmaris::mail
