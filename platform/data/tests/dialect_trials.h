#pragma once
// The designer's probing of a linked table, reduced to what a source answers: which
// identifier quoting styles run "select * from", and the first date-literal style whose
// value comes back as the date 3 May 2004.
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/data/connection.h"
#include "platform/data/ole_date.h"

namespace pelmaris::data::testing {

inline std::u16string QuoteTable(int style, const std::u16string& schema, const std::u16string& table) {
  static const std::u16string open[] = {u"\"", u"`", u"[", u""};
  static const std::u16string close[] = {u"\"", u"`", u"]", u""};
  const auto quote = [&](const std::u16string& name) { return open[style] + name + close[style]; };
  return schema.empty() ? quote(table) : quote(schema) + u"." + quote(table);
}

// Styles in the designer's trial order 1, 2, 0, 3 that run.
inline std::vector<int> AcceptedQuotingStyles(Connection& connection, const std::u16string& schema,
                                              const std::u16string& table) {
  std::vector<int> accepted;
  for (int style : {1, 2, 0, 3}) {
    try {
      auto rs = connection.Execute(CString(u"select * from " + QuoteTable(style, schema, table)));
      accepted.push_back(style);
    } catch (const _com_error&) {
    }
  }
  return accepted;
}

inline int FirstDateLiteralStyle(Connection& connection, int quoting, const std::u16string& schema,
                                 const std::u16string& table) {
  const std::u16string literals[] = {
      u"STR_TO_DATE('05/03/2004','%m/%d/%Y')", u"TO_DATE('05/03/2004','MM/DD/YYYY')",
      u"CONVERT(datetime,'05/03/2004',101)",  u"DATE('2004-05-03')",
      u"TO_DATE('05/03/2004','%m/%d/%Y')",    u"DATESERIAL(2004,5,3)"};
  const auto expected = core::Variant::Date(SerialFromParts({2004, 5, 3, 0, 0, 0}));
  for (int style = 1; style <= 6; ++style) {
    try {
      auto rs = connection.Execute(
          CString(u"select " + literals[style - 1] + u" from " + QuoteTable(quoting, schema, table)));
      if (rs->GetField(0).Value() == expected) return style;
    } catch (const _com_error&) {
    }
  }
  return 0;
}

}  // namespace pelmaris::data::testing
