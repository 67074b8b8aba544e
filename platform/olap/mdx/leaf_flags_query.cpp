#include "platform/olap/mdx/leaf_flags_query.h"

#include "platform/olap/mdx/bracket_name.h"
#include "platform/olap/olap_text.h"

namespace pelmaris::olap::mdx {

CString DimensionNameOfUniqueName(const CString& unique_name) {
  bool whole = false;
  const std::vector<UniqueNamePart> parts = SplitUniqueName(unique_name.Str(), whole);
  if (parts.empty() || !parts.front().bracketed) return {};
  CString name(parts.front().name);
  name.Replace(u"]", u"]]");
  return name;
}

CString LeafFlagsQuery(const CString& member, const CString& cube_name) {
  const CString dimension = DimensionNameOfUniqueName(member);
  const CString dimension_part = dimension.IsEmpty() ? member : u"[" + dimension + u"]";
  return u"With Member [Measures].[__ISLEAF__] AS 'IsLeaf(" + dimension_part + u".CurrentMember)'  Select {" +
         member + u".Children} ON 0 From " + BracketName(cube_name) + u" Where (Measures.[__ISLEAF__])";
}

}  // namespace pelmaris::olap::mdx
