#include "platform/olap/adomd_registration.h"

#include "platform/olap/adomd_catalog.h"
#include "platform/olap/olap_provider.h"
#include "platform/script/object_registry.h"
#if PELMARIS_OLAP_HAS_MDX
#include "platform/olap/mdx/cellset_objects.h"
#endif

namespace pelmaris::olap {

void RegisterScriptObjects() {
  RegisterOlapProvider();
  script::RegisterProgId(u"ADOMD.Catalog", [] { return NewCatalogObject(); });
#if PELMARIS_OLAP_HAS_MDX
  mdx::RegisterScriptObjects();  // ADOMD.Cellset, and MDX through Connection.Execute
#endif
}

}  // namespace pelmaris::olap
