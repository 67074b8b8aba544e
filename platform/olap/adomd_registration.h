#pragma once
// Start-up registration of the cube engine with the script host (built as the separate
// library pelmaris_olap_script, which links the script host).

namespace pelmaris::olap {

// Registers ADOMD.Catalog (and ADOMD.Cellset when the MDX engine is built) with
// CreateObject, and the MSOLAP provider with the data layer. Call once at start-up; calling
// again is harmless.
void RegisterScriptObjects();

}  // namespace pelmaris::olap
