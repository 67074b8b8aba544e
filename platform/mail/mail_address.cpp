#include "platform/mail/mail_address.h"

#include <idn2.h>

#include <algorithm>
#include <memory>

#include "platform/mail/mail_error.h"
#include "platform/mail/mail_header.h"

namespace pelmaris::mail {
namespace {

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }
bool IsWsp(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The grammar's units. An atom here also takes "." (as names use it: "John Q. Public"), letters
// outside ASCII and control characters other than line breaks; each special stands alone.
enum class Kind { kBlank, kComment, kQuoted, kAtom, kLiteral, kSpecial, kBroken };

// Why a token is broken: it takes the rest of the text, which makes no item.
enum class Fault { kNone, kLineBreak, kUnclosedQuote, kUnclosedComment, kUnclosedLiteral };

struct Token {
  Kind kind;
  std::size_t begin, end;  // the bytes of the list it covers
  std::string value;       // a quoted string's or literal's content unfolded, an atom's text
  Fault fault = Fault::kNone;
};

constexpr std::string_view kSpecials = "()<>[]:;@\\,\"";

// Whether a line break starts at `at`; a fold (CR LF and a blank) is none.
bool BreaksLine(const std::string& text, std::size_t at) {
  if (text[at] != '\r' && text[at] != '\n') return false;
  return !(text[at] == '\r' && at + 2 < text.size() && text[at + 1] == '\n' && IsWsp(text[at + 2]));
}

// A quoted string, comment or domain literal from `at`: its content with escapes resolved and
// folds unfolded, or broken at a line break or at the end of the text.
Token Enclosed(const std::string& text, std::size_t at, Kind kind) {
  const char close = kind == Kind::kQuoted ? '"' : kind == Kind::kComment ? ')' : ']';
  Token token{kind, at, at, std::string()};
  int depth = 1;
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (BreaksLine(text, i)) return {Kind::kBroken, at, text.size(), std::string(), Fault::kLineBreak};
    if (c == '\r') {
      ++i;  // the fold's CR LF goes; its blank stays
      continue;
    }
    if (c == '\\' && kind != Kind::kLiteral && i + 1 < text.size() && !BreaksLine(text, i + 1)) {
      token.value += text[++i];
      continue;
    }
    if (kind == Kind::kComment && c == '(') ++depth;
    if (c == close && --depth == 0) {
      token.end = i + 1;
      return token;
    }
    token.value += c;
  }
  const Fault fault = kind == Kind::kQuoted ? Fault::kUnclosedQuote : kind == Kind::kComment ? Fault::kUnclosedComment : Fault::kUnclosedLiteral;
  return {Kind::kBroken, at, text.size(), std::string(), fault};
}

Token NextToken(const std::string& text, std::size_t at) {
  const char c = text[at];
  if (BreaksLine(text, at)) return {Kind::kBroken, at, text.size(), std::string(), Fault::kLineBreak};
  if (IsWsp(c) || c == '\r') {
    std::size_t end = at;
    while (end < text.size() && (IsWsp(text[end]) || (text[end] == '\r' && !BreaksLine(text, end)))) end += text[end] == '\r' ? 2 : 1;
    return {Kind::kBlank, at, end, std::string()};
  }
  if (c == '"') return Enclosed(text, at, Kind::kQuoted);
  if (c == '(') return Enclosed(text, at, Kind::kComment);
  if (c == '[') return Enclosed(text, at, Kind::kLiteral);
  if (kSpecials.find(c) != std::string_view::npos) return {Kind::kSpecial, at, at + 1, std::string(1, c)};
  std::size_t end = at;
  while (end < text.size() && kSpecials.find(text[end]) == std::string_view::npos && !IsWsp(text[end]) && text[end] != '\r' &&
         text[end] != '\n') {
    ++end;
  }
  return {Kind::kAtom, at, end, text.substr(at, end - at)};
}

// The tokens of a text; a broken one ends them.
std::vector<Token> Tokens(const std::string& text) {
  std::vector<Token> tokens;
  for (std::size_t at = 0; at < text.size();) {
    tokens.push_back(NextToken(text, at));
    if (tokens.back().kind == Kind::kBroken) break;
    at = tokens.back().end;
  }
  return tokens;
}

bool IsSpecial(const Token& token, char c) { return token.kind == Kind::kSpecial && token.value[0] == c; }
bool IsGap(const Token& token) { return token.kind == Kind::kBlank || token.kind == Kind::kComment; }

using Span = std::vector<Token>;

// The items of a list of tokens: parted at "," and ";" outside angle brackets. A broken token
// stays in the item it breaks.
std::vector<Span> Items(const std::vector<Token>& tokens) {
  std::vector<Span> items(1);
  bool in_angle = false;
  for (const Token& token : tokens) {
    if (!in_angle && (IsSpecial(token, ',') || IsSpecial(token, ';'))) {
      items.emplace_back();
      continue;
    }
    if (IsSpecial(token, '<')) in_angle = true;
    if (IsSpecial(token, '>')) in_angle = false;
    items.back().push_back(token);
  }
  return items;
}

// The item's text as written.
std::string ItemText(const std::string& list, const Span& item) {
  if (item.empty()) return std::string();
  return Trim(list.substr(item.front().begin, item.back().end - item.front().begin));
}

class ItemReader {
 public:
  ItemReader(const std::string& list, const std::string& field, const Span& item)
      : list_(list), field_(field), item_(item), text_(ItemText(list, item)) {}

  // The item's mailbox; nothing when it holds only blanks and comments.
  std::optional<Mailbox> Read() const {
    for (const Token& token : item_) {
      if (token.kind == Kind::kBroken) Refuse(BrokenText(token.fault));
    }
    if (std::all_of(item_.begin(), item_.end(), IsGap)) return std::nullopt;
    const auto open = std::find_if(item_.begin(), item_.end(), [](const Token& token) { return IsSpecial(token, '<'); });
    if (open == item_.end()) return Mailbox{std::string(), Address(item_, false)};
    const auto close = std::find_if(open, item_.end(), [](const Token& token) { return IsSpecial(token, '>'); });
    if (close == item_.end()) Refuse("an unclosed \"<\"");
    if (const auto after = std::find_if_not(close + 1, item_.end(), IsGap); after != item_.end()) {
      Refuse("text after the address <" + Address(Span(open + 1, close), true) + ">");
    }
    const std::string address = Address(WithoutRoute(Span(open + 1, close)), true);
    return Mailbox{Name(Span(item_.begin(), open)), address};
  }

 private:
  [[noreturn]] void Refuse(const std::string& what) const {
    throw MailError("The " + field_ + " field holds " + what + " in \"" + VisibleText(text_) + "\".");
  }

  static std::string BrokenText(Fault fault) {
    switch (fault) {
      case Fault::kLineBreak: return "a line break that starts a new line (an address list stays on one line)";
      case Fault::kUnclosedQuote: return "an unclosed double quote";
      case Fault::kUnclosedComment: return "an unclosed \"(\"";
      case Fault::kUnclosedLiteral: return "an unclosed \"[\"";
      case Fault::kNone: break;
    }
    return std::string();
  }

  // A display name: words (atoms and quoted strings) joined by one blank, comments dropped;
  // adjacent encoded words make one text. Any special character refuses the item.
  std::string Name(const Span& phrase) const {
    std::string name;
    bool last_encoded = false;
    for (const Token& token : phrase) {
      if (IsGap(token)) continue;
      if (token.kind != Kind::kAtom && token.kind != Kind::kQuoted) {
        const std::string shown = token.kind == Kind::kLiteral ? "[" : token.value;
        Refuse("an unquoted \"" + shown + "\" in the name \"" + VisibleText(ItemText(list_, phrase)) +
               "\" (a name with such a character goes in double quotes)");
      }
      const std::optional<std::string> decoded = token.kind == Kind::kAtom ? DecodeEncodedWord(token.value) : std::nullopt;
      if (!name.empty() && !(decoded && last_encoded)) name += ' ';
      name += decoded.value_or(token.value);
      last_encoded = decoded.has_value();
    }
    return name;
  }

  // An angle address's obsolete source route ("@relay:") goes: the mail is for the address.
  Span WithoutRoute(const Span& inside) const {
    const auto first = std::find_if_not(inside.begin(), inside.end(), IsGap);
    if (first == inside.end() || !IsSpecial(*first, '@')) return inside;
    const auto colon = std::find_if(first, inside.end(), [](const Token& token) { return IsSpecial(token, ':'); });
    return colon == inside.end() ? inside : Span(colon + 1, inside.end());
  }

  // local-part "@" domain, without comments and blanks. Blanks may stand around "@" and ".",
  // not between two words ("john doe@x.test" names no mailbox an envelope could carry).
  std::string Address(const Span& spec, bool angle) const {
    std::string address;
    int ats = 0;
    bool valid = true;
    bool local = false, domain = false;  // a word before and after the "@"
    bool blank = false;                  // a blank since the last word
    for (const Token& token : spec) {
      if (IsGap(token)) {
        blank = blank || token.kind == Kind::kBlank;
        continue;
      }
      const bool at = IsSpecial(token, '@');
      const bool word = token.kind == Kind::kAtom || token.kind == Kind::kQuoted || (token.kind == Kind::kLiteral && ats == 1);
      const std::string raw = list_.substr(token.begin, token.end - token.begin);
      valid = valid && (at || word);
      valid = valid && !(word && blank && !address.empty() && address.back() != '@' && address.back() != '.' && raw.front() != '.');
      ats += at ? 1 : 0;
      local = local || (word && ats == 0);
      domain = domain || (word && ats == 1);
      address += token.kind == Kind::kAtom || at ? raw : Unfolded(raw);
      blank = false;
    }
    if (!valid || ats != 1 || !local || !domain) {
      const bool unquoted_name = !angle && text_.find('@') == std::string::npos;
      throw MailError("The " + field_ + " field holds no mail address in \"" + VisibleText(text_) + "\"" +
                      (unquoted_name ? " (a name with a comma goes in double quotes: \"Doe, John\" <john@example.com>)." : "."));
    }
    if (std::any_of(address.begin(), address.end(), IsControl)) {
      throw MailError("The " + field_ + " field holds a control character in the address \"" + VisibleText(address) + "\".");
    }
    return address;
  }

  // A quoted local part or a literal as written, its folds unfolded.
  static std::string Unfolded(std::string raw) {
    for (std::size_t at; (at = raw.find("\r\n")) != std::string::npos;) raw.erase(at, 2);
    return raw;
  }

  const std::string& list_;
  const std::string& field_;
  const Span& item_;
  const std::string text_;
};

}  // namespace

std::string VisibleText(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (IsControl(c)) out += std::string("\\x") + kHex[(c >> 4) & 15] + kHex[c & 15];
    else out += c;
  }
  return out;
}

std::vector<Mailbox> ParseAddressList(const std::string& list, const std::string& field) {
  const std::string trimmed = Trim(list);
  std::vector<Mailbox> boxes;
  for (const Span& item : Items(Tokens(trimmed))) {
    if (auto box = ItemReader(trimmed, field, item).Read()) boxes.push_back(std::move(*box));
  }
  return boxes;
}

std::vector<std::string> SplitRecipientList(const std::string& text) {
  std::vector<std::string> recipients;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    const std::string line = text.substr(start, end - start);
    for (const Span& item : Items(Tokens(line))) {
      const std::string recipient = ItemText(line, item);
      if (!recipient.empty()) recipients.push_back(recipient);
    }
    start = end + 1;
  }
  return recipients;
}

std::optional<std::string> WithAsciiDomain(const std::string& address, std::string* reason) {
  const auto at = address.rfind('@');
  if (at == std::string::npos || IsAscii(std::string_view(address).substr(at + 1))) return address;
  char* ascii = nullptr;
  const int result = idn2_to_ascii_8z(address.substr(at + 1).c_str(), &ascii, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
  const std::unique_ptr<char, decltype(&idn2_free)> owned(ascii, idn2_free);
  if (result != IDN2_OK) {
    if (reason) *reason = idn2_strerror(result);
    return std::nullopt;
  }
  return address.substr(0, at + 1) + ascii;
}

bool HasNonAsciiLocalPart(const std::string& address) {
  return !IsAscii(std::string_view(address).substr(0, std::min(address.rfind('@'), address.size())));
}

}  // namespace pelmaris::mail
