#include "platform/mail/mail_message.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "platform/mail/html_text.h"
#include "platform/mail/mail_address.h"

namespace pelmaris::mail {
namespace {

constexpr const char* kCrLf = "\r\n";

std::string StripLineBreaks(std::string text) {
  std::replace(text.begin(), text.end(), '\r', ' ');
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Splits at "," and ";" outside double quotes and angle brackets.
std::vector<std::string> SplitAddressList(const std::string& list) {
  std::vector<std::string> items;
  std::string current;
  bool quoted = false;
  bool angle = false;
  for (char c : list) {
    if (c == '"' && !angle) quoted = !quoted;
    if (!quoted && c == '<') angle = true;
    if (!quoted && c == '>') angle = false;
    if (!quoted && !angle && (c == ',' || c == ';')) {
      items.push_back(Trim(current));
      current.clear();
      continue;
    }
    current += c;
  }
  items.push_back(Trim(current));
  items.erase(std::remove(items.begin(), items.end(), std::string()), items.end());
  return items;
}

// An address as a header names it: its domain in ASCII where it has a valid international
// form. A local part outside ASCII stays UTF-8, as servers that take such addresses read it.
std::string HeaderAddress(const std::string& address) { return WithAsciiDomain(Trim(address)).value_or(Trim(address)); }

std::string Base64Body(const std::string& bytes) {
  const std::string encoded = Base64Encode(bytes);
  std::string out;
  for (std::size_t at = 0; at < encoded.size(); at += 76) out += encoded.substr(at, 76) + kCrLf;
  return out;
}

std::string Boundary(const std::string& seed, int level) { return "----=_Part_" + std::to_string(level) + "_" + seed; }

std::string QuoteParameter(const std::string& value) {
  std::string out = "\"";
  for (char c : StripLineBreaks(value)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string WritePart(const BodyPart& part, bool attachment) {
  std::string out = "Content-Type: " + part.content_type;
  if (!part.file_name.empty()) out += "; name=" + QuoteParameter(EncodeHeaderText(part.file_name));
  out += kCrLf;
  out += "Content-Transfer-Encoding: base64";
  out += kCrLf;
  if (!part.content_id.empty()) out += "Content-ID: <" + StripLineBreaks(part.content_id) + ">" + kCrLf;
  if (!part.content_location.empty()) out += "Content-Location: " + StripLineBreaks(part.content_location) + kCrLf;
  if (attachment) out += "Content-Disposition: attachment; filename=" + QuoteParameter(EncodeHeaderText(part.file_name)) + kCrLf;
  return out + kCrLf + Base64Body(part.bytes);
}

std::string Multipart(const std::string& subtype, const std::string& boundary, const std::vector<std::string>& parts,
                      const std::string& root_type = std::string()) {
  std::string out = "Content-Type: multipart/" + subtype + "; boundary=\"" + boundary + "\"";
  if (!root_type.empty()) out += "; type=\"" + root_type + "\"";
  out += std::string(kCrLf) + kCrLf;
  for (const auto& part : parts) out += "--" + boundary + kCrLf + part;
  return out + "--" + boundary + "--" + kCrLf;
}

std::string TextPart(const char* subtype, const std::string& text) {
  return std::string("Content-Type: text/") + subtype + "; charset=utf-8" + kCrLf + "Content-Transfer-Encoding: base64" + kCrLf +
         kCrLf + Base64Body(text);
}

// An HTML body goes with its plain text beside it, so that a reader without HTML shows the
// words and figures rather than an empty mail.
std::string WriteBody(const MailMessage& message, const std::string& seed) {
  if (message.html_body.empty()) return TextPart("plain", message.text_body);
  const std::string text = message.text_body.empty() ? HtmlToText(message.html_body) : message.text_body;
  return Multipart("alternative", Boundary(seed, 2), {TextPart("plain", text), TextPart("html", message.html_body)});
}

std::string DateHeader() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &utc);
  return text;
}

// The domain of the sender's address, or "localhost" when it has none fit for a header.
std::string MessageIdDomain(const std::string& from) {
  const std::vector<std::string> addresses = ParseAddressList(from);
  if (addresses.empty()) return "localhost";
  const std::string address = HeaderAddress(addresses.front());
  const std::size_t at = address.rfind('@');
  const std::string domain = at == std::string::npos ? std::string() : address.substr(at + 1);
  const bool fit = !domain.empty() && std::all_of(domain.begin(), domain.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '-';
  });
  return fit ? domain : "localhost";
}

// Unique through the time and the random seed of each message.
std::string MessageId(const std::string& seed, const std::string& from) {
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
  for (; at + 2 < bytes.size(); at += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[at]) << 16) | (static_cast<unsigned char>(bytes[at + 1]) << 8) |
                       static_cast<unsigned char>(bytes[at + 2]);
    out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], kDigits[v & 63]};
  }
  if (at + 1 == bytes.size()) {
    const unsigned v = static_cast<unsigned char>(bytes[at]) << 16;
    out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], '=', '='};
  } else if (at + 2 == bytes.size()) {
    const unsigned v = (static_cast<unsigned char>(bytes[at]) << 16) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
    out += {kDigits[v >> 18], kDigits[(v >> 12) & 63], kDigits[(v >> 6) & 63], '='};
  }
  return out;
}

std::string EncodeHeaderText(const std::string& text) {
  const std::string flat = StripLineBreaks(text);
  if (IsAscii(flat)) return flat;
  // Encoded words hold at most 75 characters: cut the UTF-8 text at character starts.
  std::string out;
  std::size_t at = 0;
  while (at < flat.size()) {
    std::size_t end = std::min(flat.size(), at + 42);
    while (end < flat.size() && (static_cast<unsigned char>(flat[end]) & 0xC0) == 0x80) --end;
    if (!out.empty()) out += "\r\n ";
    out += "=?UTF-8?B?" + Base64Encode(flat.substr(at, end - at)) + "?=";
    at = end;
  }
  return out;
}

std::string EncodeAddressHeader(const std::string& list) {
  std::string out;
  for (const auto& item : SplitAddressList(StripLineBreaks(list))) {
    if (!out.empty()) out += ", ";
    const auto open = item.rfind('<');
    if (open == std::string::npos || open == 0) {
      out += HeaderAddress(item);
      continue;
    }
    std::string name = Trim(item.substr(0, open));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    const bool plain = IsAscii(name) && name.find_first_of("\",;<>@()[]:\\") == std::string::npos;
    const auto close = item.find('>', open);
    const std::string address = item.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    out += (plain ? name : IsAscii(name) ? QuoteParameter(name) : EncodeHeaderText(name)) + " <" + HeaderAddress(address) + ">";
  }
  return out;
}

std::vector<std::string> ParseAddressList(const std::string& list) {
  std::vector<std::string> addresses;
  for (const auto& item : SplitAddressList(StripLineBreaks(list))) {
    const auto open = item.rfind('<');
    const auto close = item.rfind('>');
    if (open != std::string::npos && close != std::string::npos && close > open) {
      addresses.push_back(Trim(item.substr(open + 1, close - open - 1)));
    } else {
      addresses.push_back(item);
    }
  }
  addresses.erase(std::remove(addresses.begin(), addresses.end(), std::string()), addresses.end());
  return addresses;
}

std::string ContentTypeForName(const std::string& name) {
  static const std::pair<const char*, const char*> kTypes[] = {
      {"png", "image/png"}, {"gif", "image/gif"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"},
      {"bmp", "image/bmp"}, {"svg", "image/svg+xml"}, {"css", "text/css"}, {"js", "application/javascript"},
      {"htm", "text/html"}, {"html", "text/html"}, {"txt", "text/plain"}, {"pdf", "application/pdf"},
  };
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
  std::string out;
  auto header = [&out](const char* name, const std::string& value) {
    if (!value.empty()) out += std::string(name) + ": " + value + kCrLf;
  };
  header("From", EncodeAddressHeader(message.from));
  header("Reply-To", EncodeAddressHeader(message.reply_to));
  const std::string to = EncodeAddressHeader(message.to);
  const std::string cc = EncodeAddressHeader(message.cc);
  // Sent to blind copies alone, the message still names its recipients as mail programs do.
  header("To", to.empty() && cc.empty() ? std::string("undisclosed-recipients:;") : to);
  header("Cc", cc);
  header("Subject", EncodeHeaderText(message.subject));
  header("Date", DateHeader());
  header("Message-ID", MessageId(boundary_seed, message.from));
  out += std::string("MIME-Version: 1.0") + kCrLf;

  std::string body = WriteBody(message, boundary_seed);
  if (!message.related.empty()) {
    std::vector<std::string> parts{body};
    for (const auto& part : message.related) parts.push_back(WritePart(part, false));
    body = Multipart("related", Boundary(boundary_seed, 1), parts, message.html_body.empty() ? "text/plain" : "multipart/alternative");
  }
  if (!message.attachments.empty()) {
    std::vector<std::string> parts{body};
    for (const auto& part : message.attachments) parts.push_back(WritePart(part, true));
    body = Multipart("mixed", Boundary(boundary_seed, 0), parts);
  }
  return out + body;
}

}  // namespace pelmaris::mail
