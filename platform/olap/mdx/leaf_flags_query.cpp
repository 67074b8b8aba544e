#include "platform/olap/mdx/leaf_flags_query.h"

#include "platform/olap/mdx/bracket_name.h"

namespace pelmaris::olap::mdx {

CString DimensionNameOfUniqueName(const CString& unique_name) {
  const int length = unique_name.GetLength();
  for (int index = 1; index < length; ++index) {
    if (unique_name[index] != u']') continue;
    if (index + 1 < length && unique_name[index + 1] == u']') {
      ++index;
      continue;
    }
    return unique_name.Mid(1, index - 1);
  }
  return {};
}

CString LeafFlagsQuery(const CString& member, const CString& cube_name) {
  const CString dimension = DimensionNameOfUniqueName(member);
  const CString dimension_part = dimension.IsEmpty() ? member : u"[" + dimension + u"]";
  return u"With Member [Measures].[__ISLEAF__] AS 'IsLeaf(" + dimension_part + u".CurrentMember)'  Select {" +
         member + u".Children} ON 0 From " + BracketName(cube_name) + u" Where (Measures.[__ISLEAF__])";
}

}  // namespace pelmaris::olap::mdx
