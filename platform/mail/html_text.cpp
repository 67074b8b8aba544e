#include "platform/mail/html_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <vector>

#include "platform/core/percent_encoding.h"
#include "platform/core/text_codec.h"

namespace pelmaris::mail {
namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }


// The named entities of Latin-1, U+00A0 to U+00FF in order.
constexpr std::array<std::string_view, 96> kLatin1Names = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",   "laquo",
    "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",  "para",   "middot",
    "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",
    "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
    "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute",
    "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

constexpr std::pair<std::string_view, char32_t> kOtherNames[] = {
    {"amp", '&'},       {"lt", '<'},        {"gt", '>'},       {"quot", '"'},      {"apos", '\''},
    {"euro", 0x20AC},   {"ndash", 0x2013},  {"mdash", 0x2014}, {"lsquo", 0x2018},  {"rsquo", 0x2019},
    {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"bull", 0x2022},  {"hellip", 0x2026}, {"permil", 0x2030},
    {"trade", 0x2122},  {"minus", 0x2212}};

// The character an entity body ("amp", "#233", "#xE9") stands for; 0 when unknown.
char32_t EntityCode(std::string_view name) {
  if (name.size() > 1 && name[0] == '#') {
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return 0;
    char32_t code = 0;
    for (const char c : digits) {
      const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                        : hex && std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10
                                                                              : -1;
      if (digit < 0) return 0;
      code = code * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    return code == 0 ? 0xFFFD : code;
  }
  for (std::size_t i = 0; i < kLatin1Names.size(); ++i) {
    if (kLatin1Names[i] == name) return static_cast<char32_t>(0xA0 + i);
  }
  for (const auto& [entity, code] : kOtherNames) {
    if (entity == name) return code;
  }
  return 0;
}

// Text with its entities decoded; an unknown entity stays as it is written.
std::string DecodeEntities(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t amp = text.find('&', at);
    out += text.substr(at, amp - at);
    if (amp == std::string_view::npos) break;
    const std::size_t semicolon = text.find(';', amp);
    const char32_t code = semicolon == std::string_view::npos || semicolon - amp > 10 ? 0 : EntityCode(text.substr(amp + 1, semicolon - amp - 1));
    if (code == 0) {
      out += '&';
      at = amp + 1;
      continue;
    }
    // A reference to no character (a surrogate, past U+10FFFF) reads as U+FFFD.
    core::AppendUtf8(out, code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ? U'\uFFFD' : code);
    at = semicolon + 1;
  }
  return out;
}

struct Tag {
  std::string name;  // lower case
  bool closing = false;
  std::string attributes;
};

// The value of an attribute in a tag's attribute text, entities decoded; empty when absent.
std::string Attribute(const std::string& attributes, std::string_view name) {
  const std::string lower = Lower(attributes);
  std::size_t at = 0;
  while ((at = lower.find(name, at)) != std::string::npos) {
    const bool starts = at == 0 || IsSpace(lower[at - 1]);
    std::size_t after = at + name.size();
    while (after < lower.size() && IsSpace(lower[after])) ++after;
    if (!starts || after >= lower.size() || lower[after] != '=') {
      at += name.size();
      continue;
    }
    ++after;
    while (after < lower.size() && IsSpace(lower[after])) ++after;
    if (after >= lower.size()) return {};
    const char quote = attributes[after];
    if (quote == '"' || quote == '\'') {
      const std::size_t end = attributes.find(quote, after + 1);
      return DecodeEntities(std::string_view(attributes).substr(after + 1, end == std::string::npos ? end : end - after - 1));
    }
    std::size_t end = after;
    while (end < attributes.size() && !IsSpace(attributes[end]) && attributes[end] != '>') ++end;
    return DecodeEntities(std::string_view(attributes).substr(after, end - after));
  }
  return {};
}


// How a picture reads in text: its alternative text, else the name of its file.
std::string PictureText(const std::string& attributes) {
  std::string text = Attribute(attributes, "alt");
  if (text.empty()) {
    std::string source = Attribute(attributes, "src");
    if (Lower(source.substr(0, 4)) == "cid:") source = source.substr(4);
    source = source.substr(0, source.find_first_of("?#"));
    text = core::PercentDecode(CString(source.substr(source.find_last_of('/') + 1))).ToUtf8();
  }
  return text.empty() ? std::string() : "[" + text + "]";
}

class TextWriter {
 public:
  void Text(std::string_view text) {
    for (const char c : text) {
      if (IsSpace(c)) {
        space_ = !line_.empty();
        continue;
      }
      if (space_) line_ += ' ';
      space_ = false;
      line_ += c;
    }
  }
  // Ends the line; blank also leaves an empty line before what follows.
  void Break(bool blank) {
    if (!line_.empty()) lines_.push_back(line_);
    line_.clear();
    space_ = false;
    if (blank && !lines_.empty() && !lines_.back().empty()) lines_.emplace_back();
  }
  void Cell() {
    if (cells_in_row_++ > 0) {
      line_ += " | ";
      space_ = false;
    }
  }
  void Row() {
    Break(false);
    cells_in_row_ = 0;
  }
  std::string Result() {
    Break(false);
    while (!lines_.empty() && lines_.back().empty()) lines_.pop_back();
    std::string out;
    for (const auto& line : lines_) out += line + "\r\n";
    return out;
  }

 private:
  std::vector<std::string> lines_;
  std::string line_;
  bool space_ = false;
  int cells_in_row_ = 0;
};

bool OneOf(const std::string& name, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

void Apply(const Tag& tag, TextWriter& out) {
  if (tag.name == "br") return out.Break(false);
  if (tag.name == "img" && !tag.closing) return out.Text(" " + PictureText(tag.attributes) + " ");
  if (tag.name == "tr") return out.Row();
  if ((tag.name == "td" || tag.name == "th") && !tag.closing) return out.Cell();
  if (OneOf(tag.name, {"p", "h1", "h2", "h3", "h4", "h5", "h6", "table", "ul", "ol", "blockquote", "hr", "pre"})) return out.Break(true);
  if (OneOf(tag.name, {"div", "li", "dl", "dt", "dd", "caption", "section", "article", "header", "footer", "center", "form"})) {
    out.Break(false);
  }
}

// Reads the tag that starts at html[at] ("<"); returns the position after its ">".
std::size_t ReadTag(const std::string& html, std::size_t at, Tag& tag) {
  std::size_t end = at + 1;
  char quote = 0;
  for (; end < html.size(); ++end) {
    const char c = html[end];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      break;
    }
  }
  std::size_t name = at + 1;
  tag.closing = name < html.size() && html[name] == '/';
  if (tag.closing) ++name;
  std::size_t name_end = name;
  while (name_end < end && (std::isalnum(static_cast<unsigned char>(html[name_end])))) ++name_end;
  tag.name = Lower(std::string_view(html).substr(name, name_end - name));
  tag.attributes = html.substr(name_end, end - name_end);
  return std::min(end + 1, html.size());
}

// The position after the end tag of a skipped element (script, style, title).
std::size_t SkipElement(const std::string& html, std::size_t at, const std::string& name) {
  for (std::size_t close = html.find("</", at); close != std::string::npos; close = html.find("</", close + 2)) {
    if (Lower(std::string_view(html).substr(close + 2, name.size())) != name) continue;
    const std::size_t end = html.find('>', close);
    return end == std::string::npos ? html.size() : end + 1;
  }
  return html.size();
}

}  // namespace

std::string HtmlToText(const std::string& html) {
  TextWriter out;
  std::size_t at = 0;
  while (at < html.size()) {
    const std::size_t open = html.find('<', at);
    out.Text(DecodeEntities(std::string_view(html).substr(at, open == std::string::npos ? open : open - at)));
    if (open == std::string::npos) break;
    if (html.compare(open, 4, "<!--") == 0) {
      const std::size_t close = html.find("-->", open + 4);
      at = close == std::string::npos ? html.size() : close + 3;
      continue;
    }
    const bool markup = open + 1 < html.size() && (std::isalpha(static_cast<unsigned char>(html[open + 1])) ||
                                                   html[open + 1] == '/' || html[open + 1] == '!' || html[open + 1] == '?');
    if (!markup) {
      out.Text("<");
      at = open + 1;
      continue;
    }
    Tag tag;
    at = ReadTag(html, open, tag);
    if (!tag.closing && OneOf(tag.name, {"script", "style", "title", "template"})) {
      at = SkipElement(html, at, tag.name);
      continue;
    }
    Apply(tag, out);
  }
  return out.Result();
}

}  // namespace pelmaris::mail
