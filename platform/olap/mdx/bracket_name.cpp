/*
 * Doubles the closing brackets first, so the outer one added last stays single.
 */
#include "platform/olap/mdx/bracket_name.h"

namespace pelmaris::olap::mdx {

CString BracketName(const CString& name) {
  CString doubled = name;
  doubled.Replace(u"]", u"]]");
  return u"[" + doubled + u"]";
}

}  // namespace pelmaris::olap::mdx
