#pragma once
// Dates in a text file column whose schema.ini type carries a format, "Date(DD-MMM-YY)".
#include <optional>
#include <string_view>

#include "platform/data/ole_date.h"

namespace pelmaris::data {

// The month of an English month name or its first three letters, ignoring case; 0 otherwise.
int MonthFromName(std::u16string_view word);

// text read by format, whose codes ignore case: YYYY or YY (a two-digit year 00-29 is in the
// 2000s; four digits are taken as written), MMMM or MMM (month name), MM or M, DD or D, HH or
// H, NN (minutes; MM right after an hour means minutes too), SS, AM/PM. A run of codes with no
// separator between reads exactly that many digits ("YYYYMMDD"). Any other non-letter stands
// for one separator of the text, letters for themselves. None when the text does not fit or
// is no valid date.
std::optional<DateParts> ParseFormattedDate(std::u16string_view text, std::u16string_view format);

}  // namespace pelmaris::data
