#pragma once
// The cube definition language: CREATE CUBE and INSERT INTO ... SELECT ... FROM, exactly the
// forms the cube script and the parent-child pre-pass write.
//
// CREATE CUBE [c] ( item, item ... ) where an item is
//   DIMENSION [d] [TYPE TIME] [OPTIONS(ALLOWSIBLINGSWITHSAMENAME)]
//       [DIMENSION_STRUCTURE PARENT_CHILD] [MEMBERS_WITH_DATA_IF NON_LEAF_MEMBERS_HIDDEN]
//   LEVEL [l] [TYPE ALL|YEAR|QUARTER|MONTH|WEEK|DAY|DAYOFWEEK|DATE|HOUR|MINUTE]
//       [OPTIONS(SORTBYKEY|SORTBYNAME|SORTBYPROPERTY [p])] [HIDE_MEMBER_IF BLANK_NAME]
//   PROPERTY [p] TYPE Regular
//   MEASURE [m] FUNCTION SUM|COUNT|MIN|MAX [FORMAT '...'] TYPE DBTYPE_R8|DBTYPE_I4 [HIDDEN]
//   COMMAND (CREATE MEMBER path AS '...' [, FORMAT_STRING = '...'])
// and ROOT_MEMBER_IF ROOT_IF_PARENT_IS_BLANK_OR_SELF_OR_MISSING may follow a level or property
// of a parent-child dimension. Empty items (",," or a leading ",") are allowed. Keywords
// ignore case. Errors throw CubeError naming the 1-based position and the clause.
#include <string>
#include <string_view>
#include <vector>

#include "platform/olap/cube_model.h"

namespace pelmaris::olap {

enum class SortOrder : std::uint8_t { kNone, kKey, kName, kProperty };

struct LevelDef {
  std::u16string name;
  bool is_all = false;                      // TYPE ALL: the name is the All member's name
  LevelType type = LevelType::kRegular;
  SortOrder sort = SortOrder::kNone;
  std::u16string sort_property;             // for SortOrder::kProperty
  bool hide_blank_names = false;
  std::vector<std::u16string> properties;   // PROPERTY clauses, in order
};

struct DimensionDef {
  std::u16string name;
  DimensionType type = DimensionType::kStandard;
  bool allow_siblings_same_name = false;
  bool parent_child = false;
  // Parent-child dimensions always behave as these options ask, with or without them: a
  // member's own facts count in its totals without a separate data member among its children
  // (a walk that keys members would otherwise meet each key twice), and a member whose parent
  // key is blank, its own or no member's becomes a root.
  bool non_leaf_data_hidden = false;
  bool root_if_parent_blank_self_or_missing = false;
  std::vector<LevelDef> levels;             // the TYPE ALL level, when given, first
};

struct CubeDefinition {
  std::u16string name;
  std::vector<DimensionDef> dimensions;
  std::vector<Measure> measures;
  std::vector<CalculatedMember> calculated_members;
};

// One INSERT INTO target as written: its dotted parts, with whether each was bracketed
// (a bare NAME or KEY is a keyword, [Name] a property name).
struct InsertTarget {
  struct Part {
    std::u16string text;
    bool bracketed = false;
  };
  std::vector<Part> parts;
  std::size_t position = 0;  // 1-based, for messages
  std::u16string Text() const;
};

struct InsertStatement {
  std::u16string cube_name;
  std::vector<InsertTarget> targets;
  std::vector<std::u16string> columns;  // the SELECT list's column names, alias removed
  std::u16string table;                 // FROM [table]
  std::u16string alias;
};

CubeDefinition ParseCreateCube(std::u16string_view text);
InsertStatement ParseInsertInto(std::u16string_view text);

}  // namespace pelmaris::olap
