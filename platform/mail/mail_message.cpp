/*
 * Turns a MailMessage into one string of MIME text. WriteMime parses the address lists, writes the
 * message headers, then builds the body from the inside out: text or HTML first, wrapped with the
 * related parts, then wrapped with the attachments. Each body piece is a complete entity with its
 * own Content-Type header, so any piece can become a part of the next multipart or stand directly
 * after the message headers. One seed feeds both the part boundaries and the Message-ID.
 */
#include "platform/mail/mail_message.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "platform/mail/html_text.h"
#include "platform/mail/mail_error.h"
#include "platform/mail/mail_header.h"

namespace pelmaris::mail {
namespace {

constexpr const char* kCrLf = "\r\n";

// Cuts the encoding into lines of 76 characters, the MIME limit, each ending in CR LF: 100 bytes
// encode to 136 characters, written as lines of 76 and 60. Empty input gives no line at all.
std::string Base64Body(const std::string& bytes) {
  const std::string encoded = Base64Encode(bytes);
  std::string out;
  for (std::size_t at = 0; at < encoded.size(); at += 76) out += encoded.substr(at, 76) + kCrLf;
  return out;
}

// The level keeps nested multiparts apart, since they share a seed: 0 is mixed, 1 related, 2
// alternative. Base64 digits include neither "-" nor "_", so no encoded body line can look like a
// delimiter.
std::string Boundary(const std::string& seed, int level) { return "----=_Part_" + std::to_string(level) + "_" + seed; }

// A value the body refers to the part by: it must reach the reader as the body names it, so a
// control character in it cannot be encoded away.
std::string Reference(const char* field, const std::string& value) {
  // The cast matters where char is signed: bytes of UTF-8 letters would be negative there and
  // count as below 0x20.
  if (std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
    throw MailError(std::string("The ") + field + " of a body part holds a control character: \"" + VisibleText(value) + "\".");
  }
  return value;
}

std::string WritePart(const BodyPart& part, bool attachment) {
  std::string type = part.content_type;
  if (!part.file_name.empty()) type += FileNameParameter("name", part.file_name);
  std::string out = PlainHeader("Content-Type", type) + PlainHeader("Content-Transfer-Encoding", "base64");
  if (!part.content_id.empty()) out += PlainHeader("Content-ID", "<" + Reference("Content-ID", part.content_id) + ">");
  if (!part.content_location.empty()) out += PlainHeader("Content-Location", Reference("Content-Location", part.content_location));
  if (attachment) out += PlainHeader("Content-Disposition", "attachment" + FileNameParameter("filename", part.file_name));
  // The empty line ends the part's headers and must stay even when there are no bytes.
  return out + kCrLf + Base64Body(part.bytes);
}

// Each part must bring its own headers and end in CR LF, because a delimiter counts only at the
// start of a line. Base64Body, the empty line after the headers and the closing delimiter below
// all see to that.
std::string Multipart(const std::string& subtype, const std::string& boundary, const std::vector<std::string>& parts,
                      const std::string& root_type = std::string()) {
  std::string type = "multipart/" + subtype + "; boundary=\"" + boundary + "\"";
  // multipart/related has to name the type of its root, which is the first part when no other is
  // named.
  if (!root_type.empty()) type += "; type=\"" + root_type + "\"";
  std::string out = PlainHeader("Content-Type", type) + kCrLf;
  for (const auto& part : parts) out += "--" + boundary + kCrLf + part;
  return out + "--" + boundary + "--" + kCrLf;
}

std::string TextPart(const char* subtype, const std::string& text) {
  return PlainHeader("Content-Type", std::string("text/") + subtype + "; charset=utf-8") + PlainHeader("Content-Transfer-Encoding", "base64") +
         kCrLf + Base64Body(text);
}

// An HTML body goes with its plain text beside it, so that a reader without HTML shows the
// words and figures rather than an empty mail.
std::string WriteBody(const MailMessage& message, const std::string& seed) {
  if (message.html_body.empty()) return TextPart("plain", message.text_body);
  const std::string text = message.text_body.empty() ? HtmlToText(message.html_body) : message.text_body;
  // Plain text comes first because readers take the last alternative they can show.
  return Multipart("alternative", Boundary(seed, 2), {TextPart("plain", text), TextPart("html", message.html_body)});
}

std::string DateHeader() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[64];
  // The fixed "+0000" is true only because the fields come from gmtime_r; local time would need
  // its own offset.
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &utc);
  return text;
}

// The domain of the sender's address, or "localhost" when it has none fit for a header.
std::string MessageIdDomain(const std::vector<Mailbox>& from) {
  if (from.empty()) return "localhost";
  const std::string address = WithAsciiDomain(from.front().address).value_or(std::string());
  // Searching from the end matters because a quoted local part may hold an "@" too:
  // "a@b"@example.com gives example.com.
  const std::size_t at = address.rfind('@');
  const std::string domain = at == std::string::npos ? std::string() : address.substr(at + 1);
  const bool fit = !domain.empty() && std::all_of(domain.begin(), domain.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '-';
  });
  return fit ? domain : "localhost";
}

// Unique through the time and the random seed of each message.
std::string MessageId(const std::string& seed, const std::vector<Mailbox>& from) {
  std::string unique = std::to_string(std::time(nullptr)) + ".";
  for (const char c : seed) {
    if (std::isalnum(static_cast<unsigned char>(c))) unique += c;
  }
  return "<" + unique + "@" + MessageIdDomain(from) + ">";
}

}  // namespace

std::string Base64Encode(const std::string& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t at = 0;
  // Written as at + 2 < size because size() - 2 would wrap around for inputs shorter than two
  // bytes.
  for (; at + 2 < bytes.size(); at += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[at]) << 16) | (static_cast<unsigned char>(bytes[at + 1]) << 8) |
                       static_cast<unsigned char>(bytes[at + 2]);
    out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], kDigits[v & 63]};
  }
  // One or two bytes may remain, padded with "=" to a full group of four. "A" (0x41) becomes
  // 0x410000, whose top two six-bit groups are both 16, giving "QQ=="; "Ma" gives "TWE=".
  if (at + 1 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[at]) << 16;
    out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], '=', '='};
  } else if (at + 2 == bytes.size()) {
    const unsigned v = (static_cast<unsigned char>(bytes[at]) << 16) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
    out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], '='};
  }
  return out;
}

std::string ContentTypeForName(const std::string& name) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {"png", "image/png"}, {"gif", "image/gif"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
      {"bmp", "image/bmp"}, {"svg", "image/svg+xml"}, {"css", "text/css"}, {"js", "application/javascript"},
      {"htm", "text/html"}, {"html", "text/html"}, {"txt", "text/plain"}, {"pdf", "application/pdf"},
  };
  // Only what follows the last dot counts, in any case: "photo.JPG" is image/jpeg, while
  // "a.png.zip" and a name ending in a dot match nothing.
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return "application/octet-stream";
  std::string ext = name.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& [key, type] : kTypes) {
    if (ext == key) return type;
  }
  return "application/octet-stream";
}

std::string WriteMime(const MailMessage& message, const std::string& boundary_seed) {
  const std::vector<Mailbox> from = ParseAddressList(message.from, "From");
  const std::vector<Mailbox> reply_to = ParseAddressList(message.reply_to, "Reply-To");
  const std::vector<Mailbox> to = ParseAddressList(message.to, "To");
  const std::vector<Mailbox> cc = ParseAddressList(message.cc, "Cc");
  std::string out;
  if (!from.empty()) out += AddressHeader("From", from);
  if (!reply_to.empty()) out += AddressHeader("Reply-To", reply_to);
  // Sent to blind copies alone, the message still names its recipients as mail programs do.
  if (to.empty() && cc.empty()) out += PlainHeader("To", "undisclosed-recipients:;");
  if (!to.empty()) out += AddressHeader("To", to);
  if (!cc.empty()) out += AddressHeader("Cc", cc);
  // A subject that is empty or only spaces gets no header.
  if (message.subject.find_first_not_of(' ') != std::string::npos) out += TextHeader("Subject", message.subject);
  out += PlainHeader("Date", DateHeader());
  out += PlainHeader("Message-ID", MessageId(boundary_seed, from));
  out += PlainHeader("MIME-Version", "1.0");

  std::string body = WriteBody(message, boundary_seed);
  if (!message.related.empty()) {
    std::vector<std::string> parts{body};
    for (const auto& part : message.related) parts.push_back(WritePart(part, false));
    // The root type must agree with what WriteBody chose: plain text alone without HTML, otherwise
    // the alternative pair. Change both together.
    body = Multipart("related", Boundary(boundary_seed, 1), parts, message.html_body.empty() ? "text/plain" : "multipart/alternative");
  }
  if (!message.attachments.empty()) {
    std::vector<std::string> parts{body};
    for (const auto& part : message.attachments) parts.push_back(WritePart(part, true));
    body = Multipart("mixed", Boundary(boundary_seed, 0), parts);
  }
  // No empty line goes between the two: body opens with its own Content-Type header, which
  // continues the message headers, and brings the empty line that ends them.
  return out + body;
}

}  // namespace pelmaris::mail
