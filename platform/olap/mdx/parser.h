#pragma once
// MDX parser: SELECT with 0 to 3 axes, NON EMPTY, DIMENSION PROPERTIES, FROM, WHERE, CELL
// PROPERTIES, WITH MEMBER / SET with quoted or plain formulas. Keywords ignore case.
#include <string>
#include <string_view>

#include "platform/olap/mdx/syntax.h"

namespace pelmaris::olap::mdx {

// Throws MdxError naming the line and column where the text stops making sense.
Query ParseQuery(std::string_view text);

// One expression on its own, as a calculated member of a cube definition holds it.
ExprPtr ParseExpression(std::string_view text);

// True for a Name node of one plain segment that equals word (ASC, DESC, ALL, ...).
bool IsWord(const Expr& expr, std::string_view word);

bool EqualsNoCase(std::string_view a, std::string_view b);
std::string LowerAscii(std::string_view text);

}  // namespace pelmaris::olap::mdx
