#pragma once
// The catalog's script objects: ADOMD.Catalog and what its CubeDefs lead to (CubeDef,
// Dimension, Hierarchy, Level, Member, Property and their collections).
//
// A cube file holds one cube definition. Its Dimensions list "Measures" first, then the
// cube's dimensions; each has one hierarchy named like it. Levels start with "(All)" when the
// dimension has an All level. The Measures dimension has one level, "MeasuresLevel", whose
// members are the visible stored measures and then the calculated members.
#include <memory>

#include "platform/core/dispatch.h"
#include "platform/olap/cube_model.h"

namespace pelmaris::olap {

// Member.Type as ADOMD numbers it, for catalog and cellset members alike.
inline constexpr int kMemberRegular = 1, kMemberAll = 2, kMemberMeasure = 3, kMemberFormula = 4;

// A new, unconnected ADOMD.Catalog. Setting its ActiveConnection (a connection string or an
// ADODB.Connection, whose ConnectionString is used) opens the cube file it names; a
// connection's CreateCube and InsertInto are not run again.
std::shared_ptr<core::Dispatch> NewCatalogObject();
// A member's or cell's property as scripts see it: Name, and Value as the default.
std::shared_ptr<core::Dispatch> NewPropertyObject(CString name, core::Variant value);

// A catalog object over a cube already open.
std::shared_ptr<core::Dispatch> NewCatalogObject(std::shared_ptr<const Cube> cube);

}  // namespace pelmaris::olap
