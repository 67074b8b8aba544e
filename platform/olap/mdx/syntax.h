#pragma once
// Syntax tree of an MDX query. Texts are UTF-8; names keep their case (MDX names compare
// without regard to ASCII case) and have "]]" already turned into "]".
#include <memory>
#include <string>
#include <vector>

#include "platform/core/text_codec.h"
#include "platform/olap/cube_model.h"

namespace pelmaris::olap::mdx {

struct SourcePos {
  int line = 1;    // 1-based
  int column = 1;  // 1-based, in characters of the query text
};

// Raised for every fault in a query, syntax or evaluation; the text is what the user sees.
// A cube engine error like any other, so callers that report CubeError report these too.
// Names in a query may hold half a surrogate pair (WTF-8); the text keeps U+FFFD in its place so
// that it stays UTF-8.
class MdxError : public CubeError {
 public:
  explicit MdxError(const std::string& text) : CubeError(core::Utf16ToUtf8(core::Wtf8ToUtf16(text))) {}
};

// Syntax errors name where the parser stopped.
MdxError SyntaxError(SourcePos pos, const std::string& what);

struct NameSegment {
  std::string text;
  bool bracketed = false;  // [x] as opposed to a plain identifier
  bool key = false;        // &[x]
};

enum class ExprKind {
  kNumber,    // number
  kString,    // text
  kName,      // segments: [Time].[All Time].[1997], Measures.Sales, ASC
  kCall,      // text(args): TopCount(...)
  kProperty,  // args[0].text or args[0].text(args[1..]) when has_parens
  kTuple,     // (a, b, ...) with at least two items
  kSet,       // {a, b, ...}
  kBinary,    // args[0] text args[1]; text is the operator in upper case (+ - * / : = <> < > <= >= IS AND OR XOR)
  kUnary,     // text args[0]; text is "-" or "NOT"
  kOmitted,   // an argument left out between commas: DrilldownLevel(set, , 1)
};

struct Expr;
using ExprPtr = std::shared_ptr<const Expr>;

struct Expr {
  ExprKind kind = ExprKind::kNumber;
  SourcePos pos;
  double number = 0;
  std::string text;
  std::vector<NameSegment> segments;
  std::vector<ExprPtr> args;
  bool has_parens = false;
};

struct CalculatedMemberDef {
  std::vector<NameSegment> name;  // [Measures].[x] or [Dim].[x] or [x]
  ExprPtr formula;
  std::string format_string;  // empty when none was given
  int solve_order = 0;
  SourcePos pos;
};

struct NamedSetDef {
  std::string name;
  ExprPtr formula;
  SourcePos pos;
};

// A member property asked for by DIMENSION PROPERTIES: the name's parts as written
// ([Store].[Store City].[Store Type], MEMBER_CAPTION); the last part names the property.
struct PropertyRef {
  std::vector<std::string> path;
  SourcePos pos;
};

struct AxisDef {
  int number = 0;
  bool non_empty = false;
  ExprPtr set;
  std::vector<PropertyRef> dimension_properties;
};

struct Query {
  std::vector<CalculatedMemberDef> members;
  std::vector<NamedSetDef> sets;
  std::vector<AxisDef> axes;  // ordered by number, numbers 0..n-1
  std::string cube_name;
  ExprPtr slicer;  // null without WHERE
  // CELL PROPERTIES names in upper case, as written; empty without the clause.
  std::vector<std::string> cell_properties;
};

}  // namespace pelmaris::olap::mdx
