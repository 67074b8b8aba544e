#pragma once
// Mail addresses with letters outside ASCII: the domain goes out in its ASCII (IDNA) form,
// which every server takes; a local part outside ASCII only to a server that offers SMTPUTF8.
#include <optional>
#include <string>

namespace pelmaris::mail {

// The address with its domain in ASCII (IDNA, "xn--" labels); an ASCII domain stays as it
// is. Nothing when the domain is no valid international domain name; reason says why.
std::optional<std::string> WithAsciiDomain(const std::string& address, std::string* reason = nullptr);

// Whether the part before the last "@" holds a letter outside ASCII.
bool HasNonAsciiLocalPart(const std::string& address);

}  // namespace pelmaris::mail
