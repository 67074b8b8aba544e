#pragma once
// Room for a text of many megabytes (a long table's page, its export script, a conversion) written once.
#include <cstddef>
#include <string>

namespace pelmaris::core {

// Reserves room for length characters; a long text's room is laid in huge pages where the
// system allows it, since faulting it in a small page at a time costs more than writing it.
void ReserveLongText(std::u16string& text, std::size_t length);
void ReserveLongText(std::string& text, std::size_t length);

}  // namespace pelmaris::core
