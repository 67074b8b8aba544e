#include "platform/core/product_version.h"

#include "platform/core/version.h"

namespace pelmaris::core {

CString GetProductVersion() {
  CString version = pelmaris::kProductVersion;
  version.Replace(u',', u'.');
  version.Remove(u' ');
  return version;
}

}  // namespace pelmaris::core
