#pragma once
// A mail message and its MIME form: an HTML (or text) body, related parts the body refers to
// by Content-ID or Content-Location, and attachments.
#include <string>
#include <vector>

#include "platform/mail/mail_error.h"

namespace pelmaris::mail {

struct BodyPart {
  std::string bytes;
  std::string content_type;      // e.g. "image/png"
  std::string content_id;        // without the angle brackets; empty: none
  std::string content_location;  // empty: none
  std::string file_name;         // attachments: the name the receiver sees
};

struct MailMessage {
  // Header texts are UTF-8; control characters in a subject (line breaks and tabs among them)
  // travel in encoded words. The address fields are RFC 5322 address lists
  // ("\"Doe, John\" <john@example.com>; b@y.test"), read by ParseAddressList.
  std::string from;
  std::string reply_to;
  std::string to;
  std::string cc;
  std::string bcc;  // envelope only, never written as a header
  std::string subject;
  std::string html_body;
  std::string text_body;  // with an HTML body and left empty: made from the HTML
  std::vector<BodyPart> related;
  std::vector<BodyPart> attachments;
};

// The message as RFC 5322 / MIME text with CR LF line ends; an HTML body goes with its plain
// text (multipart/alternative), inside multipart/related when there are related parts.
// boundary_seed makes the part boundaries and, with the time, the Message-ID (tests pass a
// fixed one). A message without To and Cc recipients says "To: undisclosed-recipients:;".
// Throws MailError naming the field when an address list breaks the grammar (ParseAddressList),
// a control character would go into a header as it is (an address, a body part's Content-ID or
// Content-Location; a subject, a name or a file name with one is encoded instead), or a header
// cannot be written in lines of at most 998 bytes.
std::string WriteMime(const MailMessage& message, const std::string& boundary_seed);

// MIME type for a file name's extension ("application/octet-stream" when unknown).
std::string ContentTypeForName(const std::string& name);

std::string Base64Encode(const std::string& bytes);

}  // namespace pelmaris::mail
