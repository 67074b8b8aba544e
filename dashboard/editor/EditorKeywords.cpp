/*
 * Matches words against a keyword list without regard to case and supplies the fixed MDX word
 * table. AddKeyword stores the spelling as given and files its index under a folded copy of the
 * word. Find folds its argument the same way and returns the stored spelling, so a caller can
 * learn how the keyword was registered. The table is independent of any list; its words take part
 * in matching once they are added to one.
 */
#include "dashboard/editor/EditorKeywords.h"

#include "dashboard/editor/EditorTypes.h"

namespace {

// Registration and lookup must both use this folding, or equal words would land under different
// keys.
std::u16string Fold(std::u16string_view word) {
  std::u16string folded(word);
  for (char16_t& c : folded) c = ToUpperAscii(c);
  return folded;
}

}  // namespace

void CKeywordList::AddKeyword(std::u16string_view word) {
  // The word goes in first, since the index stored next is that of the last element. An index
  // stays right when the vector grows, where a pointer would not.
  m_words.emplace_back(word);
  // try_emplace leaves an existing entry alone, so the first spelling wins. After "Select" and
  // then "SELECT", m_words holds both, but Find of "select" returns "Select".
  m_folded.try_emplace(Fold(word), m_words.size() - 1);
}

// The pointer leads into m_words, so a later AddKeyword may invalidate it when the vector
// reallocates.
const std::u16string* CKeywordList::Find(std::u16string_view word) const {
  const auto found = m_folded.find(Fold(word));
  return found == m_folded.end() ? nullptr : &m_words[found->second];
}

const std::vector<std::u16string_view>& MdxKeywords() {
  // Built once, on the first call. The views refer to string literals, which live as long as the
  // program, so callers may keep them.
  static const std::vector<std::u16string_view> words = {
      u"ABSOLUTE", u"DESC", u"LEAVES", u"SELF_BEFORE_AFTER", u"ACTIONPARAMETERSET", u"DESCENDANTS", u"LEVEL",
      u"SESSION", u"ADDCALCULATEDMEMBERS", u"DESCRIPTION", u"LEVELS", u"SET", u"AFTER", u"DIMENSION",
      u"LINKMEMBER", u"SETTOARRAY", u"AGGREGATE", u"DIMENSIONS", u"LINREGINTERCEPT", u"SETTOSTR", u"ALL",
      u"DISTINCT", u"LINREGPOINT", u"SORT", u"ALLMEMBERS", u"DISTINCTCOUNT", u"LINREGR2", u"STDDEV", u"ANCESTOR",
      u"DRILLDOWNLEVEL", u"LINREGSLOPE", u"STDDEVP", u"ANCESTORS", u"DRILLDOWNLEVELBOTTOM", u"LINREGVARIANCE",
      u"STDEV", u"AND", u"DRILLDOWNLEVELTOP", u"LOOKUPCUBE", u"STDEVP", u"AS", u"DRILLDOWNMEMBER", u"MAX",
      u"STORAGE", u"ASC", u"DRILLDOWNMEMBERBOTTOM", u"MEASURE", u"STRIPCALCULATEDMEMBERS", u"ASCENDANTS",
      u"DRILLDOWNMEMBERTOP", u"MEDIAN", u"STRTOMEMBER", u"AVERAGE", u"DRILLUPLEVEL", u"MEMBER", u"STRTOSET",
      u"AXIS", u"DRILLUPMEMBER", u"MEMBERS", u"STRTOTUPLE", u"BASC", u"DROP", u"MEMBERTOSTR", u"STRTOVAL",
      u"BDESC", u"EMPTY", u"MIN", u"STRTOVALUE", u"BEFORE", u"END", u"MTD", u"SUBSET", u"BEFORE_AND_AFTER",
      u"ERROR", u"NAME", u"SUM", u"BOTTOMCOUNT", u"EXCEPT", u"NAMETOSET", u"TAIL", u"BOTTOMPERCENT",
      u"EXCLUDEEMPTY", u"NEST", u"THIS", u"BOTTOMSUM", u"EXTRACT", u"NEXTMEMBER", u"TOGGLEDRILLSTATE", u"BY",
      u"FALSE", u"NO_ALLOCATION", u"TOPCOUNT", u"CACHE", u"FILTER", u"NO_PROPERTIES", u"TOPPERCENT",
      u"CALCULATE", u"FIRSTCHILD", u"NON", u"TOPSUM", u"CALCULATION", u"FIRSTSIBLING", u"NONEMPTYCROSSJOIN",
      u"TOTALS", u"CALCULATIONCURRENTPASS", u"FOR", u"NOT_RELATED_TO_FACTS", u"TREE", u"CALCULATIONPASSVALUE",
      u"FREEZE", u"NULL", u"TRUE", u"CALCULATIONS", u"FROM", u"ON", u"TUPLETOSTR", u"CALL", u"GENERATE",
      u"OPENINGPERIOD", u"TYPE", u"CELL", u"GLOBAL", u"OR", u"UNION", u"CELLFORMULASETLIST", u"GROUP", u"PAGES",
      u"UNIQUE", u"CHAPTERS", u"GROUPING", u"PARALLELPERIOD", u"UNIQUENAME", u"CHILDREN", u"HEAD", u"PARENT",
      u"UPDATE", u"CLEAR", u"HIDDEN", u"PASS", u"USE", u"CLOSINGPERIOD", u"HIERARCHIZE", u"PERIODSTODATE",
      u"USE_EQUAL_ALLOCATION", u"COALESCEEMPTY", u"HIERARCHY", u"POST", u"USE_WEIGHTED_ALLOCATION", u"COLUMN",
      u"IGNORE", u"PREDICT", u"USE_WEIGHTED_INCREMENT", u"COLUMNS", u"IIF", u"PREVMEMBER", u"USERNAME",
      u"CORRELATION", u"INCLUDEEMPTY", u"PROPERTIES", u"VALIDMEASURE", u"COUNT", u"INDEX", u"PROPERTY", u"VALUE",
      u"COUSIN", u"INTERSECT", u"QTD", u"VAR", u"COVARIANCE", u"IS", u"RANK", u"VARIANCE", u"COVARIANCEN",
      u"ISANCESTOR", u"RECURSIVE", u"VARIANCEP", u"CREATE", u"ISEMPTY", u"RELATIVE", u"VARP",
      u"CREATEPROPERTYSET", u"ISGENERATION", u"ROLLUPCHILDREN", u"VISUAL", u"CREATEVIRTUALDIMENSION", u"ISLEAF",
      u"ROOT", u"VISUALTOTALS", u"CROSSJOIN", u"ISSIBLING", u"ROWS", u"WHERE", u"CUBE", u"ITEM", u"SCOPE", u"WITH",
      u"CURRENT", u"LAG", u"SECTIONS", u"WTD", u"CURRENTCUBE", u"LASTCHILD", u"SELECT", u"XOR", u"CURRENTMEMBER",
      u"LASTPERIODS", u"SELF", u"YTD", u"DEFAULT_MEMBER", u"LASTSIBLING", u"SELF_AND_AFTER", u"DEFAULTMEMBER",
      u"LEAD", u"SELF_AND_BEFORE"};
  return words;
}
