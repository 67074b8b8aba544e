#include "platform/olap/mdx/parser.h"
#include "platform/core/tests/comma_locale.h"
#include "platform/core/tests/missing_peer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace pelmaris::olap::mdx {
namespace {

// Renders a tree back as compact text so that a table can state the expected shape.
std::string Show(const ExprPtr& expr) {
  switch (expr->kind) {
    case ExprKind::kNumber: {
      std::string text = std::to_string(expr->number);
      text.erase(text.find_last_not_of('0') + 1);
      if (text.back() == '.') text.pop_back();
      return text;
    }
    case ExprKind::kString: return "'" + expr->text + "'";
    case ExprKind::kName: {
      std::string text;
      for (const NameSegment& segment : expr->segments) {
        if (!text.empty()) text += ".";
        text += segment.key ? "&" : "";
        text += segment.bracketed ? "[" + segment.text + "]" : segment.text;
      }
      return text;
    }
    case ExprKind::kCall:
    case ExprKind::kProperty:
    case ExprKind::kTuple:
    case ExprKind::kSet: {
      std::string text = expr->kind == ExprKind::kCall ? expr->text + "(" : expr->kind == ExprKind::kSet ? "{" : "(";
      size_t first = 0;
      if (expr->kind == ExprKind::kProperty) {
        text = Show(expr->args[0]) + "." + expr->text + (expr->has_parens ? "(" : "");
        first = 1;
      }
      for (size_t i = first; i < expr->args.size(); ++i) text += (i > first ? "," : "") + Show(expr->args[i]);
      if (expr->kind == ExprKind::kProperty) return text + (expr->has_parens ? ")" : "");
      return text + (expr->kind == ExprKind::kSet ? "}" : ")");
    }
    case ExprKind::kBinary: return "(" + Show(expr->args[0]) + " " + expr->text + " " + Show(expr->args[1]) + ")";
    case ExprKind::kUnary: return "(" + expr->text + " " + Show(expr->args[0]) + ")";
    case ExprKind::kOmitted: return "_";
  }
  return "?";
}

TEST(MdxParser, ExpressionShapes) {
  struct Case {
    const char* text;
    const char* shape;
  } cases[] = {
      {"[Time].[All Time].[1997]", "[Time].[All Time].[1997]"},
      {"[a]]b].[c]]d]", "[a]b].[c]d]"},
      {"Measures.[__ISLEAF__]", "Measures.[__ISLEAF__]"},
      {"[Product].&[12]", "[Product].&[12]"},
      {"[Time].[All Time].Children", "[Time].[All Time].Children"},
      {"[Time].currentmember.PARENT", "[Time].currentmember.PARENT"},
      {"[Time].[1997].Lag(2)", "[Time].[1997].Lag(2)"},
      {"{[A].Children,[A]}", "{[A].Children,[A]}"},
      {"([Measures].[Sales])", "[Measures].[Sales]"},
      {"([Measures].[Sales],[B].[x])", "([Measures].[Sales],[B].[x])"},
      {"1 + 2 * 3", "(1 + (2 * 3))"},
      {"-[M].[a] / (2 - 1)", "((- [M].[a]) / (2 - 1))"},
      {"a > 1 and not b <= 2 or c <> 3", "(((a > 1) AND (NOT (b <= 2))) OR (c <> 3))"},
      {"[T].[1997].[Q1]:[T].[1997].[Q3]", "([T].[1997].[Q1] : [T].[1997].[Q3])"},
      {"TopCount([T].Children,10,([Measures].[Sales]))", "TopCount([T].Children,10,[Measures].[Sales])"},
      {"Order( {[T].Children},([Measures].[Sales]),DESC)", "Order({[T].Children},[Measures].[Sales],DESC)"},
      {"{}", "{}"},
      {"'it''s'", "'it's'"},
      {"1.5e2 /* note */ -- rest", "150"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Show(ParseExpression(c.text)), c.shape);
  }
}

// The texts exactly as the browser sends them: CR LF, mixed keyword case, leading blanks.
TEST(MdxParser, BrowserQueries) {
  const Query named = ParseQuery(
      "WITH\r\nSET [__MY07AZE458SET__] AS 'TopCount([Time].[All Time].Children,10,([Measures].[Sales]))'\r\n"
      "MEMBER [Time].[__TOTSD323SF243AL__] as 'Aggregate([__MY07AZE458SET__])'\r\n"
      "SELECT\r\n{[__MY07AZE458SET__],[__TOTSD323SF243AL__]} ON 0\r\n FROM [Sales]\r\nWHERE\r\n([Measures].[Sales])");
  ASSERT_EQ(named.sets.size(), 1u);
  EXPECT_EQ(named.sets[0].name, "__MY07AZE458SET__");
  ASSERT_EQ(named.members.size(), 1u);
  EXPECT_EQ(named.members[0].name.size(), 2u);
  EXPECT_EQ(Show(named.members[0].formula), "Aggregate([__MY07AZE458SET__])");
  ASSERT_EQ(named.axes.size(), 1u);
  EXPECT_EQ(named.cube_name, "Sales");
  EXPECT_EQ(Show(named.slicer), "[Measures].[Sales]");

  const Query leaf = ParseQuery(
      "With Member [Measures].[__ISLEAF__] AS 'IsLeaf([Time].CurrentMember)'  Select {[Time].Children} ON 0 "
      "From [Sales] Where (Measures.[__ISLEAF__])");
  EXPECT_EQ(Show(leaf.members[0].formula), "IsLeaf([Time].CurrentMember)");

  const Query two = ParseQuery(
      "SELECT\r\nNON EMPTY {[Product].[All Products].Children,[Product].[All Products]} ON 0,\r\n"
      "NON EMPTY {[Time].[All Time].Children,[Time].[All Time]} ON 1\r\nFROM [Sales]\r\nWHERE\r\n"
      "([Measures].[Sales], [Store].[All Stores].[USA])");
  ASSERT_EQ(two.axes.size(), 2u);
  EXPECT_TRUE(two.axes[0].non_empty && two.axes[1].non_empty);

  EXPECT_TRUE(ParseQuery("SELECT FROM [Sales]\r\nWHERE\r\n([Measures].[Sales])").axes.empty());
  EXPECT_EQ(ParseQuery(" Select {[a], [b]} ON 0 From [Sales]").axes.size(), 1u);
}

TEST(MdxParser, AxesAndProperties) {
  const Query query = ParseQuery(
      "with member [Measures].[P] as [Measures].[a] * 2, FORMAT_STRING = '0.0%', SOLVE_ORDER = 3 "
      "select {[x]} on rows, {[y]} on columns, {[z]} on axis(2) from Cube");
  ASSERT_EQ(query.axes.size(), 3u);
  EXPECT_EQ(Show(query.axes[0].set), "{[y]}");
  EXPECT_EQ(Show(query.axes[1].set), "{[x]}");
  EXPECT_EQ(query.members[0].format_string, "0.0%");
  EXPECT_EQ(query.members[0].solve_order, 3);
}

TEST(MdxParser, ErrorsNamePosition) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"SELECT {[a] ON 0 FROM [C]", "Syntax error at line 1, column 13: expected '}' instead of 'ON'"},
      {"SELECT\r\n  {[a]} ON 0\r\nFROM", "Syntax error at line 3, column 5: expected a cube name instead of the end of the text"},
      {"SELECT {[a} ON 0 FROM C", "Syntax error at line 1, column 9: name not closed by ']'"},
      {"SELECT {[a]} ON 0 FROM [C] WHERE ([x]", "Syntax error at line 1, column 38: expected ')' instead of the end of the text"},
      {"SELECT {[a]} ON 0 FROM [C] garbage", "Syntax error at line 1, column 28: expected the end of the query instead of 'garbage'"},
      {"SELECT {[a]} ON 0 FROM [C] WHERE ([x] ? 1)", "Syntax error at line 1, column 39: unexpected character '?'"},
      {"WITH MEMBER [M].[x] AS '1 +' SELECT FROM [C]", "Syntax error at line 1, column 28: expected an expression instead of the end of the text"},
      {"SELECT {[a]} ON 0, {[b]} ON 0 FROM [C]", "Axis numbers must start at 0 and follow each other without gaps or repeats."},
      {"SELECT {[a]} ON 1 FROM [C]", "Axis numbers must start at 0 and follow each other without gaps or repeats."},
      {"SELECT {[a]} ON 0, {[b]} ON 1, {[c]} ON 2, {[d]} ON 3 FROM [C]", "A query can have at most 3 axes."},
      {"SELECT {[a]} ON 0 FROM [C] WHERE 'x", "Syntax error at line 1, column 34: text not closed by '"},
      {"SELECT {FROM} ON 0 FROM [C]", "Syntax error at line 1, column 9: expected an expression instead of 'FROM'"},
      // Axis numbers are checked before they become integers: huge, fractional or past the
      // 128 axes of MDX.
      {"SELECT {} ON 1e308 FROM [C]", "Syntax error at line 1, column 14: an axis number is a whole number from 0 to 127, not 1e308"},
      {"SELECT {} ON AXIS(1e308) FROM [C]", "Syntax error at line 1, column 19: an axis number is a whole number from 0 to 127, not 1e308"},
      {"SELECT {} ON 0.9 FROM [C]", "Syntax error at line 1, column 14: an axis number is a whole number from 0 to 127, not 0.9"},
      {"SELECT {} ON AXIS(128) FROM [C]", "Syntax error at line 1, column 19: an axis number is a whole number from 0 to 127, not 128"},
      {"SELECT {} ON 99999999999 FROM [C]", "Syntax error at line 1, column 14: an axis number is a whole number from 0 to 127, not 99999999999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseQuery(c.text);
      ADD_FAILURE() << "no error";
    } catch (const MdxError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

TEST(MdxParser, DeepNestingFailsCleanly) {
  const std::string deep = "SELECT {" + std::string(100000, '(') + "1" + std::string(100000, ')') + "} ON 0 FROM [C]";
  try {
    ParseQuery(deep);
    ADD_FAILURE() << "no error";
  } catch (const MdxError& error) {
    EXPECT_NE(std::string(error.what()).find("nested too deeply"), std::string::npos);
  }
  EXPECT_NO_THROW(ParseQuery("SELECT {" + std::string(50, '(') + "1" + std::string(50, ')') + "} ON 0 FROM [C]"));
}


// A GUI toolkit sets the user's locale at start-up; MDX numbers keep their '.' whatever it is.
TEST(MdxParser, NumbersIgnoreTheProcessLocale) {
  if (!pelmaris::testing::SelectCommaLocale()) PELMARIS_MISSING_PEER("a locale with a decimal comma (locales)");
  const ExprPtr expr = ParseExpression("1.5 * 2.5e1");
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_DOUBLE_EQ(expr->args[0]->number, 1.5);
  EXPECT_DOUBLE_EQ(expr->args[1]->number, 25);
}

// The clauses after the axes and after WHERE, and the calculated members' properties.
TEST(MdxParser, PropertyClauses) {
  const Query query = ParseQuery(
      "WITH MEMBER [Measures].[P] AS '1', SOLVE_ORDER = -2, NON_EMPTY_BEHAVIOR = {[Measures].[a]} "
      "SELECT {[x]} DIMENSION PROPERTIES [Store].[Store City].[Store Type], MEMBER_CAPTION, [Store].[City].Name ON 0 "
      "FROM [c] WHERE ([y]) CELL PROPERTIES value, [FORMAT_STRING], Cell_Ordinal");
  EXPECT_EQ(query.members[0].solve_order, -2);
  const auto& properties = query.axes[0].dimension_properties;
  ASSERT_EQ(properties.size(), 3u);
  EXPECT_EQ(properties[0].path, (std::vector<std::string>{"Store", "Store City", "Store Type"}));
  EXPECT_EQ(properties[0].pos.column, 126);
  EXPECT_EQ(properties[1].path, (std::vector<std::string>{"MEMBER_CAPTION"}));
  EXPECT_EQ(properties[2].path, (std::vector<std::string>{"Store", "City", "Name"}));
  EXPECT_EQ(query.cell_properties, (std::vector<std::string>{"VALUE", "FORMAT_STRING", "CELL_ORDINAL"}));
  EXPECT_TRUE(ParseQuery("SELECT FROM [c]").cell_properties.empty());
  EXPECT_EQ(Show(ParseExpression("DrilldownLevel(s, , 1)")), "DrilldownLevel(s,_,1)");
  EXPECT_EQ(Show(ParseExpression("ParallelPeriod(, , m)")), "ParallelPeriod(_,_,m)");
  for (const char* bad : {"SELECT {[x]} DIMENSION PROPERTIES ON 0 FROM [c]",
                          "SELECT {[x]} DIMENSION PROPERTIES Foo(1) ON 0 FROM [c]",
                          "SELECT FROM [c] CELL PROPERTIES", "SELECT FROM [c] CELL PROPERTIES VALUE,",
                          "SELECT Head(s, ) ON 0 FROM [c]"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParseQuery(bad), MdxError);
  }
}

}  // namespace
}  // namespace pelmaris::olap::mdx
