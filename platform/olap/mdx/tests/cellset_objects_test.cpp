/*
 * Runs MDX queries against a small Sales cube by the routes a client can take: a data connection
 * that returns a recordset, a direct query flattened to rows, and the ADOMD.Cellset object, called
 * by member name from C++ or from a VBScript. The fixture registers the provider and the script
 * objects once, then builds a cube for each test in its own folder. Routes that open the cube
 * themselves get a connection string naming the file, while the flattening test uses the cube
 * object already in memory.
 */
#include "platform/olap/mdx/cellset_objects.h"

#include <gtest/gtest.h>

#include "platform/data/connection.h"
#include "platform/data/recordset.h"
#include "platform/olap/mdx/execute_query.h"
#include "platform/olap/mdx/flat_rowset.h"
#include "platform/olap/mdx/tests/mdx_test_cube.h"
#include "platform/olap/olap_provider.h"
#include "platform/script/host.h"
#include "platform/script/object_registry.h"

namespace pelmaris::olap::mdx {
namespace {

using core::Variant;

// Calls a member by name as a script would.
Variant Call(const Variant& object, const char16_t* name, std::vector<Variant> args = {}) {
  // Looks the name up first and invokes by the id found, so a test covers both halves of late
  // binding. Methods such as Open and Close are invoked as PropertyGet too, so the objects have to
  // answer them under that kind. A DispatchError from Invoke passes straight through, which the
  // EXPECT_THROW checks and the catch block rely on.
  const auto& dispatch = object.GetObject();
  const core::DispId id = dispatch->GetIdOfName(name);
  // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
  EXPECT_NE(id, core::kDispIdUnknown) << CString(name).ToUtf8();
  return dispatch->Invoke(id, core::InvokeKind::PropertyGet, args);
}

class CellsetObjects : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite; the registrations have to outlast a single
  // test, since later ones create objects by name without registering again.
  static void SetUpTestSuite() {
    RegisterOlapProvider();
    RegisterScriptObjects();
  }
  void SetUp() override {
    cube_ = testing::BuildSalesCube(folder_);
    connection_ = u"Provider=MSOLAP.2;DATA SOURCE=" + CString((folder_ / "sales.cub").string());
  }

  // Declared before cube_ and therefore destroyed after it, so the fixture's hold on the cube is
  // gone before the folder object is.
  olap::testing::TempFolder folder_;
  std::shared_ptr<const Cube> cube_;
  CString connection_;
};

// The browser's leaf-flag query: field names are the children's unique names, values I4.
TEST_F(CellsetObjects, LeafFlagsThroughConnectionExecute) {
  data::Connection connection;
  connection.Open(connection_);
  // With a single axis, each position becomes a field and the slicer supplies the one value per
  // field, so the two children of All Products give two fields and exactly one row.
  std::unique_ptr<data::Recordset> rows = connection.Execute(
      u"With Member [Measures].[__ISLEAF__] AS 'IsLeaf([Product].CurrentMember)' Select "
      u"{[Product].[All Products].Children} ON 0 From [Sales] Where (Measures.[__ISLEAF__])");
  ASSERT_FALSE(rows->IsEOF());
  ASSERT_EQ(rows->FieldCount(), 2);
  EXPECT_EQ(rows->GetField(0).Name().ToUtf8(), "[Product].[All Products].[Drink]");
  EXPECT_EQ(rows->GetField(1).Name().ToUtf8(), "[Product].[All Products].[Food]");
  EXPECT_EQ(rows->GetField(0).Value().Type(), core::VarType::I4);
  EXPECT_EQ(rows->GetField(0).Value().GetI4(), 0);
  rows->MoveNext();
  EXPECT_TRUE(rows->IsEOF());

  // One level further down the flag flips: Drink has children and gives 0, Bread has none and
  // gives 1.
  rows = connection.Execute(
      u"With Member [Measures].[__ISLEAF__] AS 'IsLeaf([Product].CurrentMember)' Select "
      u"{[Product].[All Products].[Food].Children} ON 0 From [Sales] Where (Measures.[__ISLEAF__])");
  EXPECT_EQ(rows->GetField(0).Name().ToUtf8(), "[Product].[All Products].[Food].[Bread]");
  EXPECT_EQ(rows->GetField(0).Value().GetI4(), 1);
}

// Row members become leading caption columns, one for each level that occurs on the axis, followed
// by one column for each position of axis 0. Beer sits two levels below the top yet fills the
// second caption column, because Drink's level has no member on the axis and gets no column.
TEST_F(CellsetObjects, TwoAxesFlattenWithCaptionColumns) {
  const auto rows = FlattenCellset(ExecuteQuery(
      *cube_, "SELECT {[Measures].[Sales], [Measures].[Rows]} ON 0, {[Product].[All Products], [Drink].Children} ON 1 FROM [Sales]",
      NumberSymbols{}));
  std::vector<std::string> names;
  for (const auto& column : rows->Columns()) names.push_back(CString(column.name).ToUtf8());
  EXPECT_EQ(names, (std::vector<std::string>{"[Product].[(All)].[MEMBER_CAPTION]", "[Product].[Category].[MEMBER_CAPTION]",
                                             "[Measures].[Sales]", "[Measures].[Rows]"}));
  EXPECT_EQ(rows->Columns()[2].type, 5);  // double
  EXPECT_EQ(rows->Columns()[3].type, 3);  // integer
  ASSERT_TRUE(rows->Next());
  EXPECT_EQ(rows->Value(0).GetString().ToUtf8(), "All Products");
  // All Products lies above the level of the second caption column, so that column stays empty
  // instead of repeating the caption.
  EXPECT_TRUE(rows->Value(1).IsEmpty());
  EXPECT_DOUBLE_EQ(rows->Value(2).GetR8(), 270);
  ASSERT_TRUE(rows->Next());
  EXPECT_EQ(rows->Value(1).GetString().ToUtf8(), "Beer");
  EXPECT_EQ(rows->Value(3).GetI4(), 2);
  // The third and last row is Wine, the other child of Drink.
  ASSERT_TRUE(rows->Next());
  EXPECT_FALSE(rows->Next());
}

TEST_F(CellsetObjects, ScriptObjectWalk) {
  const Variant cellset(script::CreateRegisteredObject(u"ADOMD.Cellset"));
  ASSERT_TRUE(cellset.IsObject());
  // State is 0 while closed and 1 while open; it can be read before the first Open.
  EXPECT_EQ(Call(cellset, u"State").GetI4(), 0);
  Call(cellset, u"Open",
       {Variant(u"SELECT {[Time].[1997], [Time].[1998]} ON 0, {[Drink], [Food]} ON 1 FROM [Sales]"), Variant(connection_)});
  EXPECT_EQ(Call(cellset, u"State").GetI4(), 1);
  const Variant axes = Call(cellset, u"Axes");
  EXPECT_EQ(Call(axes, u"Count").GetI4(), 2);
  const Variant rows = Call(Call(axes, u"Item", {Variant(1)}), u"Positions");
  EXPECT_EQ(Call(rows, u"Count").GetI4(), 2);
  const Variant member = Call(Call(Call(rows, u"Item", {Variant(1)}), u"Members"), u"Item", {Variant(0)});
  EXPECT_EQ(Call(member, u"Caption").GetString().ToUtf8(), "Food");
  EXPECT_EQ(Call(member, u"UniqueName").GetString().ToUtf8(), "[Product].[All Products].[Food]");
  // Depth counts from the All level as 0, so Food, directly below All Products, is at 1.
  EXPECT_EQ(Call(member, u"LevelDepth").GetI4(), 1);

  // By positions (columns first), by an array of them, and by ordinal.
  const Variant by_positions = Call(cellset, u"Item", {Variant(1), Variant(1)});
  // Column 1 is 1998 and row 1 is Food.
  EXPECT_EQ(Call(by_positions, u"FormattedValue").GetString().ToUtf8(), "20.00");
  const Variant array(core::SafeArray::FromVector({Variant(0), Variant(1)}));
  EXPECT_DOUBLE_EQ(Call(Call(cellset, u"Item", {array}), u"Value").GetR8(), 70);
  // Ordinals run along the columns first: column 1 + row 1 * 2 columns = 3, the same cell as
  // Item(1, 1) above.
  EXPECT_DOUBLE_EQ(Call(Call(cellset, u"Item", {Variant(3)}), u"Value").GetR8(), 20);
  // Column 2 is past the end of a two-column axis. It must fail and not be folded into ordinal 2 +
  // 0 * 2 = 2, which would be the valid cell of 1997 and Food.
  EXPECT_THROW(Call(cellset, u"Item", {Variant(2), Variant(0)}), core::DispatchError);

  Call(cellset, u"Close");
  EXPECT_EQ(Call(cellset, u"State").GetI4(), 0);
}

// The member-tree walk a script does: positions, captions, leaf flags as Long.
TEST_F(CellsetObjects, WalkFromVBScript) {
  // The connection string arrives as the script's first argument. cst(i) leaves out the member
  // name and so relies on Item being the default member. The second Open is made on a cellset that
  // is still open, and On Error Resume Next lets the script carry on to print the message of its
  // failure.
  const CString script =
      u"Set cst = CreateObject(\"ADOMD.Cellset\")\r\n"
      u"cst.Open \"With Member [Measures].[__ISLEAF__] AS 'IsLeaf([Product].CurrentMember)'  Select \" & _\r\n"
      u"  \"{[Product].[All Products].[Drink].Children, [Product].[All Products].[Food]} ON 0 From [Sales] \" & _\r\n"
      u"  \"Where (Measures.[__ISLEAF__])\", WScript.Arguments(0)\r\n"
      u"For i = 0 To cst.Axes(0).Positions.Count - 1\r\n"
      u"  Set m = cst.Axes(0).Positions(i).Members(0)\r\n"
      u"  WScript.Echo m.Caption & \" \" & m.UniqueName & \" \" & cst(i).Value & \" \" & TypeName(cst(i).Value)\r\n"
      u"Next\r\n"
      u"On Error Resume Next\r\n"
      u"cst.Open \"SELECT {[Nowhere]} ON 0 FROM [Sales]\"\r\n"
      u"WScript.Echo Err.Description\r\n";
  script::StringHost host;
  script::RunOptions options;
  options.script_path = u"walk.vbs";
  options.arguments = {connection_};
  const script::RunResult result = script::RunScript(script.Str(), host, options);
  EXPECT_EQ(result.exit_code, 0) << host.err.ToUtf8();
  // TypeName gives Long only for a 32-bit integer, so a flag returned as a double or a Boolean
  // would show up here. Column 9 is the opening bracket of [Nowhere], counted from 1.
  EXPECT_EQ(host.out.ToUtf8(),
            "Beer [Product].[All Products].[Drink].[Beer] 1 Long\r\n"
            "Wine [Product].[All Products].[Drink].[Wine] 1 Long\r\n"
            "Food [Product].[All Products].[Food] 0 Long\r\n"
            "The name [Nowhere] (line 1, column 9) names no dimension, level, member or set of the cube 'Sales'.\r\n");
}

// Covers a query that does not parse, a cube file that does not exist and a connection string
// without a data source. One cellset serves all the cases, so a failed Open must leave it able to
// take the next one. In the first case the set is never closed, and column 16 is where ON stands
// in place of a comma or closing brace.
TEST_F(CellsetObjects, OpenFailuresCarryTheMessage) {
  const Variant cellset(script::CreateRegisteredObject(u"ADOMD.Cellset"));
  struct Case {
    CString source;
    CString connection;
    const char* message;
  } cases[] = {
      {u"SELECT {[Beer] ON 0 FROM [Sales]", connection_, "Syntax error at line 1, column 16"},
      {u"SELECT FROM [Sales]", u"Provider=MSOLAP.2;DATA SOURCE=" + CString((folder_ / "missing.cub").string()),
       "missing.cub"},
      {u"SELECT FROM [Sales]", u"Provider=MSOLAP.2", "names no cube file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      Call(cellset, u"Open", {Variant(c.source), Variant(c.connection)});
      // Reached only when Open returns normally, which would otherwise let the case pass
      // unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const core::DispatchError& error) {
      // Looks for a fragment only, as the full text may hold parts that vary, such as the folder's
      // path.
      EXPECT_NE(error.Description().ToUtf8().find(c.message), std::string::npos) << error.Description().ToUtf8();
    }
  }
}

// Member properties asked for by DIMENSION PROPERTIES and the cell's properties, by name
// (any case) or by index, directly or through Item.
TEST_F(CellsetObjects, MemberAndCellProperties) {
  const Variant cellset(script::CreateRegisteredObject(u"ADOMD.Cellset"));
  Call(cellset, u"Open",
       {Variant(u"SELECT {[Beer]} DIMENSION PROPERTIES MEMBER_KEY, LEVEL_NUMBER ON 0 FROM [Sales] "
                u"CELL PROPERTIES VALUE, FORMAT_STRING"),
        Variant(connection_)});
  const Variant positions = Call(Call(Call(cellset, u"Axes"), u"Item", {Variant(0)}), u"Positions");
  const Variant member = Call(Call(Call(positions, u"Item", {Variant(0)}), u"Members"), u"Item", {Variant(0)});
  EXPECT_EQ(Call(Call(member, u"Properties"), u"Count").GetI4(), 2);
  EXPECT_EQ(Call(Call(member, u"Properties", {Variant(u"member_key")}), u"Value").GetString().ToUtf8(), "Beer");
  const Variant properties = Call(member, u"Properties");
  EXPECT_EQ(Call(Call(properties, u"Item", {Variant(u"MEMBER_KEY")}), u"Value").GetString().ToUtf8(), "Beer");
  // Indexes start at 0 and follow the order of the DIMENSION PROPERTIES clause, so 1 is
  // LEVEL_NUMBER.
  EXPECT_EQ(Call(Call(properties, u"Item", {Variant(1)}), u"Name").GetString().ToUtf8(), "LEVEL_NUMBER");
  EXPECT_THROW(Call(properties, u"Item", {Variant(u"Colour")}), core::DispatchError);
  const Variant level = Call(member, u"Properties", {Variant(1)});
  EXPECT_EQ(Call(level, u"Name").GetString().ToUtf8(), "LEVEL_NUMBER");
  EXPECT_EQ(Call(level, u"Value").GetI4(), 2);
  EXPECT_THROW(Call(member, u"Properties", {Variant(u"Colour")}), core::DispatchError);
  const Variant cell = Call(cellset, u"Item", {Variant(0)});
  EXPECT_EQ(Call(Call(cell, u"Properties", {Variant(u"FORMAT_STRING")}), u"Value").GetString().ToUtf8(), "#,##0.00");
  // FORMATTED_VALUE is a known cell property that the query did not ask for: it reads as an empty
  // text, whereas an unknown member property such as Colour raises an error.
  EXPECT_TRUE(Call(Call(cell, u"Properties", {Variant(u"FORMATTED_VALUE")}), u"Value").GetString().IsEmpty());
  EXPECT_DOUBLE_EQ(Call(cell, u"Value").GetR8(), 130);
}

}  // namespace
}  // namespace pelmaris::olap::mdx
