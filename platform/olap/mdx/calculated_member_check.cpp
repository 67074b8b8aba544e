#include "platform/olap/mdx/calculated_member_check.h"

#include "platform/olap/mdx/evaluator.h"
#include "platform/olap/mdx/execute_query.h"
#include "platform/olap/mdx/parser.h"
#include "platform/olap/olap_text.h"

namespace pelmaris::olap::mdx {

void CheckCalculatedMember(const Cube& cube, const CalculatedMember& member) {
  // The default cell, as a browser's first query computes it: a formula that does not parse or
  // whose values do not fit (a text where a number belongs) fails here.
  ExecuteQuery(cube, u"SELECT {" + Bracket(member.name) + u"} ON 0 FROM " + Bracket(cube.Name()));
  // The branches that cell did not reach: IIf(..., [A], [B]) took one of them.
  const ExprPtr formula = ParseExpression(MdxText(member.expression));
  const Query no_query;
  Evaluator(cube, no_query).CheckNames(*formula);
}

}  // namespace pelmaris::olap::mdx
