#pragma once
// The plain text of an HTML body, for mail readers that show no HTML.
#include <string>

namespace pelmaris::mail {

// UTF-8 text with CR LF line ends: block elements start lines, a table row is one line with its
// cells separated by " | ", a picture shows as its alternative text or its file name in
// brackets, entities are decoded, and scripts, styles and the page title leave nothing.
std::string HtmlToText(const std::string& html);

}  // namespace pelmaris::mail
