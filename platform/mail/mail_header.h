#pragma once
// Header fields as RFC 5322 and RFC 2047 write them: folded into lines under 78 characters
// wherever a blank allows a break, with text that is not printable ASCII in encoded words of at
// most 75 characters. No control character goes into a line as it is, and no line passes 998
// bytes: a header that cannot be written so throws MailError naming it.
#include <optional>
#include <string>
#include <vector>

#include "platform/mail/mail_address.h"

namespace pelmaris::mail {

// "Name: text" with CR LF: printable ASCII words stay as they are; other text (letters outside
// ASCII, control characters, line breaks and tabs, words too long for a line) goes as UTF-8
// encoded words, bytes that are no UTF-8 as U+FFFD; blanks at the ends go.
std::string TextHeader(const std::string& name, const std::string& text);
// "Name: mailboxes" with CR LF: display names bare, quoted or encoded as they need, domains in
// ASCII (IDNA), local parts kept; folded between mailboxes and within names.
std::string AddressHeader(const std::string& name, const std::vector<Mailbox>& mailboxes);
// "Name: value" with CR LF for a value made by the program (types, parameters, identifiers),
// folded at its blanks.
std::string PlainHeader(const std::string& name, const std::string& value);

// "; attribute=..." for a file name: a short name of printable ASCII without quotes,
// backslashes or semicolons as a quoted string; any other as RFC 2231 UTF-8 (percent escapes),
// in numbered pieces when long.
std::string FileNameParameter(const std::string& attribute, const std::string& file_name);

// The text of an RFC 2047 encoded word ("=?charset?B|Q?text?="), as UTF-8; nothing when the
// word is not one or its bytes are not of its charset.
std::optional<std::string> DecodeEncodedWord(const std::string& word);

}  // namespace pelmaris::mail
