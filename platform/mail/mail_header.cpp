#include "platform/mail/mail_header.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string_view>
#include <tuple>

#include "platform/mail/mail_error.h"
#include "platform/mail/mail_message.h"

namespace pelmaris::mail {
namespace {

// Lines are folded before they pass this many characters (CR LF not counted): under the
// 78 that mail readers are sure to show in full.
constexpr std::size_t kFoldAt = 76;
// A word of printable ASCII up to this long, with the blanks before it (and, in a quoted name,
// once escaped), stays as it is on a line of its own; a longer one is encoded, so that no line
// passes SMTP's 998.
constexpr std::size_t kLongestPlainWord = 900;
// An encoded word: "=?UTF-8?B?" + base64 + "?=", at most 75 characters, so at most 45 bytes of
// text (60 base64 digits). One of fewer than 6 bytes (8 digits) is not worth starting a line with.
constexpr std::size_t kWordFrame = 12;
constexpr std::size_t kLongestEncodedWord = 75;
constexpr std::size_t kShortestEncodedWord = kWordFrame + 8;
// SMTP's limit of a line, CR LF not counted.
constexpr std::size_t kLongestLine = 998;
// A file name parameter as a quoted string up to this long; a longer one goes in RFC 2231
// pieces of at most this many characters, each with its own name on a line of its own.
constexpr std::size_t kParameterPiece = 60;

constexpr const char* kCrLf = "\r\n";
constexpr const char* kReplacement = "\xEF\xBF\xBD";

// A piece of a header value that stays on one line, with the blanks before it (where a line may
// be folded). An encoded piece is text that goes as one or more encoded words.
struct Piece {
  std::string blanks;
  std::string text;
  bool encoded = false;
};

std::size_t SequenceLength(const std::string& text, std::size_t at) {
  const auto byte = [&text](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  const unsigned lead = byte(at);
  if (lead < 0x80) return 1;
  const auto tail = [&byte](std::size_t i, unsigned low, unsigned high) { return byte(i) >= low && byte(i) <= high; };
  // Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) return tail(at + 1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned high = lead == 0xED ? 0x9F : 0xBF;
    return tail(at + 1, low, high) && tail(at + 2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
    return tail(at + 1, low, high) && tail(at + 2, 0x80, 0xBF) && tail(at + 3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

// The text as valid UTF-8: bytes that are no UTF-8 become U+FFFD. Line breaks and tabs stay,
// to travel inside encoded words as any control character does.
std::string ValidUtf8(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = SequenceLength(text, at);
    out += length == 0 ? std::string(kReplacement) : text.substr(at, length);
    at += std::max<std::size_t>(length, 1);
  }
  return out;
}

// Header text as valid UTF-8 without the blanks at its ends, which no reader keeps.
std::string WellFormedUtf8(const std::string& text) {
  const std::string out = ValidUtf8(text);
  const auto first = out.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : out.substr(first, out.find_last_not_of(' ') - first + 1);
}

bool IsPrintableAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

// A word that can go as it is, on a line of its own with the blanks before it: a reader would
// not take it for an encoded word.
bool IsPlain(const Piece& word) {
  return IsPrintableAscii(word.text) && word.blanks.size() + word.text.size() <= kLongestPlainWord &&
         word.text.find("=?") == std::string::npos;
}

// Words and the blanks before them.
std::vector<Piece> Words(const std::string& text) {
  std::vector<Piece> words;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = text.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    const std::size_t end = std::min(text.find(' ', start), text.size());
    words.push_back({text.substr(at, start - at), text.substr(start, end - start)});
    at = end;
  }
  return words;
}

// Plain words as they are; each run of other words, with the blanks between them, as one
// encoded piece (a reader drops the blanks between encoded words, so they go inside). A run
// keeps one blank before it outside, as the fold; more go inside, where no line can hold
// only blanks.
std::vector<Piece> TextPieces(const std::string& text) {
  std::vector<Piece> pieces;
  for (Piece& word : Words(WellFormedUtf8(text))) {
    const bool plain = IsPlain(word);
    if (!plain && !pieces.empty() && pieces.back().encoded) {
      pieces.back().text += word.blanks + word.text;
      continue;
    }
    if (!plain && word.blanks.size() > 1) {
      word.text.insert(0, word.blanks, 1);
      word.blanks.resize(1);
    }
    word.encoded = !plain;
    pieces.push_back(std::move(word));
  }
  return pieces;
}

// The end of the longest run of whole characters from `at` that fits `bytes`.
std::size_t CharacterBoundary(const std::string& text, std::size_t at, std::size_t bytes) {
  std::size_t end = at;
  while (end < text.size()) {
    const std::size_t next = end + std::max<std::size_t>(SequenceLength(text, end), 1);
    if (next - at > bytes) break;
    end = next;
  }
  return end > at ? end : std::min(text.size(), at + bytes);
}

std::string EncodedWord(const std::string& text) { return "=?UTF-8?B?" + Base64Encode(text) + "?="; }

// The most text bytes an encoded word of at most `room` characters holds.
std::size_t EncodedBytes(std::size_t room) {
  const std::size_t length = std::clamp(room, kShortestEncodedWord, kLongestEncodedWord);
  return (length - kWordFrame) / 4 * 3;
}

// The last word of every header: a line over SMTP's limit would make the server refuse the
// whole mail, so the field that cannot be written is named here instead.
void CheckLines(const std::string& name, const std::string& header) {
  std::size_t start = 0;
  for (std::size_t end; (end = header.find(kCrLf, start)) != std::string::npos; start = end + 2) {
    if (end - start <= kLongestLine) continue;
    const std::string line = header.substr(start, end - start);
    std::size_t word_start = 0, word_size = 0;  // the longest run without a blank: what no fold can break
    for (std::size_t at = 0; at < line.size();) {
      const std::size_t first = std::min(line.find_first_not_of(' ', at), line.size());
      const std::size_t last = std::min(line.find(' ', first), line.size());
      if (last - first > word_size) std::tie(word_start, word_size) = std::pair(first, last - first);
      at = last;
    }
    throw MailError("The " + name + " field cannot be written in lines of at most 998 bytes: it holds \"" +
                    VisibleText(line.substr(word_start, 40)) + "...\", " + std::to_string(word_size) + " bytes without a blank.");
  }
}

// "Name: " and the pieces, a line folded before a piece that would pass kFoldAt; encoded text
// fills what room its line has left.
std::string Fold(const std::string& name, const std::vector<Piece>& pieces) {
  std::string out;
  std::string line = name + ":";
  bool filled = false;  // the line holds a piece: folding before the next leaves no blank line
  const auto place = [&](const std::string& blanks, std::size_t width) {
    if (filled && line.size() + blanks.size() + width > kFoldAt) {
      out += line + kCrLf;
      line.clear();
    }
    line += blanks;
    filled = true;
  };
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    std::string blanks = i == 0 || pieces[i].blanks.empty() ? std::string(" ") : pieces[i].blanks;
    const Piece& piece = pieces[i];
    if (!piece.encoded) {
      place(blanks, piece.text.size());
      line += piece.text;
      continue;
    }
    for (std::size_t at = 0; at < piece.text.size(); blanks = " ") {
      place(blanks, kShortestEncodedWord);
      const std::size_t room = kFoldAt > line.size() ? kFoldAt - line.size() : 0;
      const std::size_t end = CharacterBoundary(piece.text, at, EncodedBytes(room));
      line += EncodedWord(piece.text.substr(at, end - at));
      at = end;
    }
  }
  out += line + kCrLf;
  CheckLines(name, out);
  return out;
}

bool IsAtomText(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

// A display name: its words as they are, quoted when it holds a special character or a run of
// blanks (which a reader keeps only inside quotes), encoded when it holds anything but printable
// ASCII or a word too long for a line once escaped.
std::vector<Piece> NamePieces(const std::string& name) {
  const std::string text = WellFormedUtf8(name);
  std::vector<Piece> words = Words(text);
  const bool quoted = text.find("  ") != std::string::npos ||
                      !std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || IsAtomText(c); });
  if (quoted) {
    for (Piece& word : words) {
      std::string escaped;
      for (const char c : word.text) escaped += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
      word.text = escaped;
    }
  }
  if (!std::all_of(words.begin(), words.end(), IsPlain)) return {{" ", text, true}};
  if (quoted) {
    words.front().text.insert(0, "\"");
    words.back().text += "\"";
  }
  return words;
}

// An address as a header names it: its domain in ASCII where it has a valid international
// form. A local part outside ASCII stays UTF-8, as servers that take such addresses read it.
std::string HeaderAddress(const std::string& address) { return WithAsciiDomain(address).value_or(address); }

// RFC 2231's attribute characters: what a parameter value may hold without percent escapes.
bool IsAttributeChar(char c) {
  return c > 0x20 && c < 0x7F && std::string_view("*'%()<>@,;:\\\"/[]?=").find(c) == std::string_view::npos;
}

// A file name that goes as a quoted string, as mail programs have always read it: readers
// may drop blanks at its ends.
bool IsPlainParameter(const std::string& value) {
  return !value.empty() && value.size() <= kParameterPiece && value.front() != ' ' && value.back() != ' ' &&
         std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != ';'; });
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> Base64Decode(const std::string& text) {
  static constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string data = text.substr(0, text.find_last_not_of('=') + 1);
  if (text.size() % 4 != 0 || text.size() - data.size() > 2) return std::nullopt;
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (const char c : data) {
    const std::size_t digit = kDigits.find(c);
    if (digit == std::string_view::npos) return std::nullopt;
    bits = (bits << 6) | static_cast<unsigned>(digit);
    if ((count += 6) >= 8) out += static_cast<char>((bits >> (count -= 8)) & 0xFF);
  }
  return out;
}

std::optional<std::string> QDecode(const std::string& text) {
  std::string out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '_') {
      out += ' ';
    } else if (text[at] != '=') {
      out += text[at];
    } else if (at + 2 < text.size() && HexDigit(text[at + 1]) >= 0 && HexDigit(text[at + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[at + 1]) * 16 + HexDigit(text[at + 2]));
      at += 2;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// Bytes of a charset as UTF-8; nothing when the charset is unknown or the bytes are not of it.
std::optional<std::string> ToUtf8(const std::string& bytes, const std::string& charset) {
  const iconv_t converter = ::iconv_open("UTF-8", charset.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  const std::unique_ptr<void, int (*)(iconv_t)> owned(converter, ::iconv_close);
  std::string in = bytes, out(bytes.size() * 4 + 4, '\0');
  char* in_at = in.data();
  char* out_at = out.data();
  std::size_t in_left = in.size(), out_left = out.size();
  if (::iconv(converter, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1)) return std::nullopt;
  out.resize(out.size() - out_left);
  return out;
}

}  // namespace

std::optional<std::string> DecodeEncodedWord(const std::string& word) {
  if (word.size() < 8 || word.compare(0, 2, "=?") != 0 || word.compare(word.size() - 2, 2, "?=") != 0) return std::nullopt;
  const std::size_t charset_end = word.find('?', 2);
  if (charset_end == std::string::npos || charset_end + 3 > word.size() - 2 || word[charset_end + 2] != '?') return std::nullopt;
  const std::string charset = word.substr(2, std::min(word.find('*', 2), charset_end) - 2);  // "*lang" goes
  const std::string text = word.substr(charset_end + 3, word.size() - 2 - charset_end - 3);
  if (charset.empty() || text.find('?') != std::string::npos) return std::nullopt;
  const char encoding = static_cast<char>(std::toupper(static_cast<unsigned char>(word[charset_end + 1])));
  const auto bytes = encoding == 'B' ? Base64Decode(text) : encoding == 'Q' ? QDecode(text) : std::nullopt;
  return bytes ? ToUtf8(*bytes, charset) : std::nullopt;
}

std::string FileNameParameter(const std::string& attribute, const std::string& file_name) {
  const std::string name = ValidUtf8(file_name);
  if (IsPlainParameter(name)) return "; " + attribute + "=\"" + name + "\"";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::vector<std::string> pieces{"UTF-8''"};
  // A piece holds whole characters: readers decode each piece on its own.
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t end = at + std::max<std::size_t>(SequenceLength(name, at), 1);
    std::string escaped;
    for (; at < end; ++at) {
      const char c = name[at];
      escaped += IsAttributeChar(c) ? std::string(1, c) : std::string{'%', kHex[(c >> 4) & 15], kHex[c & 15]};
    }
    if (pieces.back().size() + escaped.size() > kParameterPiece) pieces.emplace_back();
    pieces.back() += escaped;
  }
  if (pieces.size() == 1) return "; " + attribute + "*=" + pieces.front();
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) out += "; " + attribute + "*" + std::to_string(i) + "*=" + pieces[i];
  return out;
}

std::string TextHeader(const std::string& name, const std::string& text) { return Fold(name, TextPieces(text)); }

std::string AddressHeader(const std::string& name, const std::vector<Mailbox>& mailboxes) {
  std::vector<Piece> pieces;
  for (std::size_t i = 0; i < mailboxes.size(); ++i) {
    const Mailbox& box = mailboxes[i];
    const bool named = !WellFormedUtf8(box.name).empty();
    if (named) {
      for (Piece& piece : NamePieces(box.name)) pieces.push_back(std::move(piece));
    }
    const std::string address = HeaderAddress(box.address);
    pieces.push_back({" ", named ? "<" + address + ">" : address});
    if (i + 1 < mailboxes.size()) pieces.back().text += ",";
  }
  return Fold(name, pieces);
}

std::string PlainHeader(const std::string& name, const std::string& value) { return Fold(name, Words(value)); }

}  // namespace pelmaris::mail
