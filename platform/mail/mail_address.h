#pragma once
// Mail addresses: RFC 5322 address lists as CDO's From, To, Cc and Bcc take them, and letters
// outside ASCII: the domain goes out in its ASCII (IDNA) form, which every server takes; a local
// part outside ASCII only to a server that offers SMTPUTF8.
#include <optional>
#include <string>
#include <vector>

namespace pelmaris::mail {

struct Mailbox {
  std::string name;     // the display name, unquoted, encoded words decoded; empty: none
  std::string address;  // without comments, blanks and angle brackets
};

// The mailboxes of a list such as "Ann <a@x.test>; b@y.test, \"Doe, John\" <c@z.test>", read by
// RFC 5322's grammar: items part at "," and ";" outside quoted strings, comments and angle
// brackets; empty items count for nothing; comments and the blanks around "@" and "." leave the
// address; a line break continues the field only when a blank follows it (ends are trimmed).
// Throws MailError naming the field (e.g. "From") for a line break that starts a new line, an
// unclosed quote, comment or angle bracket, a special character such as "@" or ":" in an
// unquoted name, text after an angle address, an item without an address, or an address that
// holds a control character.
std::vector<Mailbox> ParseAddressList(const std::string& list, const std::string& field);

// The recipients of a list as written, one per item: the text parts at line breaks, then at ","
// and ";" as ParseAddressList parts it (never inside a quoted name); items trimmed, empty ones
// dropped. Never throws: an unclosed quote, comment or angle bracket takes the rest of its line,
// to be refused when the item is sent.
std::vector<std::string> SplitRecipientList(const std::string& text);

// The address with its domain in ASCII (IDNA, "xn--" labels); an ASCII domain stays as it
// is. Nothing when the domain is no valid international domain name; reason says why.
std::optional<std::string> WithAsciiDomain(const std::string& address, std::string* reason = nullptr);

// Whether the part before the last "@" holds a letter outside ASCII.
bool HasNonAsciiLocalPart(const std::string& address);

// The text with control characters written as \r, \n, \t or \xNN, for messages.
std::string VisibleText(const std::string& text);

}  // namespace pelmaris::mail
