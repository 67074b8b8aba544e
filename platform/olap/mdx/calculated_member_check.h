#pragma once
// The build's check of a cube's calculated members.
#include "platform/olap/cube_model.h"

namespace pelmaris::olap::mdx {

// Every name of the member's formula, in every branch, names something of the cube, and the
// member's default cell computes. Throws MdxError naming what is wrong.
void CheckCalculatedMember(const Cube& cube, const CalculatedMember& member);

}  // namespace pelmaris::olap::mdx
