#pragma once
// Turns a statement in the Jet dialect that the designer and users write for file sources
// (text, Excel, Access) into one SQLite runs: [names] and `names`, #date# literals, "&"
// concatenation, TOP n and DISTINCTROW. Works on tokens, so nothing inside a literal or a
// quoted name is ever touched. Jet's functions themselves (IIF, DATESERIAL, LIKE's patterns
// ...) are registered with the engine. A "double-quoted" word stays one: the engine reads it
// as a name when a table or column has that name and as text otherwise, so tables kept in
// the double-quote style work and Jet's "text" literals still read as text.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/data/ole_date.h"

namespace pelmaris::data {

// The engine's name of a table the statement names, or none when the name is no table.
using TableNameResolver = std::function<std::optional<std::u16string>(std::u16string_view name)>;

// Throws a data error in Jet's words for a date literal it cannot read or a form it cannot run.
std::u16string TranslateJetSql(std::u16string_view sql, const TableNameResolver& resolve_table);

// The text between the #s of a Jet date literal: month/day/year (a day above 12 in the first
// place swaps them), year-month-day, month names ("3-May-2004", "May 3, 2004"), two-digit
// years (00-29 are 2000s), and a time with an optional AM/PM, alone or after the date.
std::optional<DateParts> ParseJetDate(std::u16string_view text);

// Jet's LIKE: % any run, _ one character, [abc], [a-z] and [!abc] one of a set; letters
// compare without regard to case. \% and \_ stand for the character itself, as the
// designer's filters write them.
bool JetLikeMatches(std::u16string_view pattern, std::u16string_view text);

}  // namespace pelmaris::data
