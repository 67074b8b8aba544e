#pragma once
// Sends a message over SMTP with libcurl. Certificates are always checked; a test CA comes
// from CURL_CA_BUNDLE in the environment, as the curl tool reads it.
#include <string>

#include "platform/mail/mail_error.h"
#include "platform/mail/mail_message.h"

namespace pelmaris::mail {

struct SmtpSettings {
  std::string server;
  int port = 25;
  // With port 465 the connection is TLS from the start; otherwise STARTTLS is required.
  // Without it STARTTLS is still used where the server offers it.
  bool use_ssl = false;
  bool authenticate = false;
  std::string user;
  std::string password;
  // A server that does not answer a step (connecting, the greeting, each command, the end of
  // the message) or stops taking the message for this long ends the sending, naming the step.
  int timeout_seconds = 30;
};

// Envelope sender: the address in message.from; recipients: To, Cc and Bcc.
void SendMail(const SmtpSettings& settings, const MailMessage& message);

// The URL the settings connect to ("smtps://host:465" / "smtp://host:25").
std::string SmtpUrl(const SmtpSettings& settings);

}  // namespace pelmaris::mail
