#pragma once
// MDX parser: SELECT with 0 to 3 axes, NON EMPTY, DIMENSION PROPERTIES, FROM, WHERE, CELL
// PROPERTIES, WITH MEMBER / SET with quoted or plain formulas. Keywords ignore case.
#include <string>
#include <string_view>

#include "platform/olap/mdx/syntax.h"

namespace pelmaris::olap::mdx {

// UTF-16 MDX text as the reader takes it: UTF-8, where half a surrogate pair in a name (a member
// read from a UTF-16 source) stays itself as WTF-8, so that the name finds its member.
std::string MdxText(std::u16string_view text);

// Throws MdxError naming the line and column where the text stops making sense.
Query ParseQuery(std::string_view text);

// One expression on its own, as a calculated member of a cube definition holds it.
ExprPtr ParseExpression(std::string_view text);

// True for a Name node of one plain segment that equals word (ASC, DESC, ALL, ...).
bool IsWord(const Expr& expr, std::string_view word);

bool EqualsNoCase(std::string_view a, std::string_view b);
std::string LowerAscii(std::string_view text);

}  // namespace pelmaris::olap::mdx
