#pragma once
// The script that previews one table in the contents pane: it opens the table's connection,
// reads at most 201 rows of its visible fields (transformed fields through their
// transformation code) and writes an HTML table to its standard output.
#include <memory>

#include "designer/model/TarnwickDoc.h"
#include "platform/core/process.h"

// The marker the preview writes after its last row; output without it comes from a script
// that stopped early.
inline constexpr const char16_t* kPreviewSuccessMarker = u"<!--##SUCCESS##-->";

// The script's lines. Numbers the table's fields on the way (a plain field's column in the
// SELECT list, a transformed field's transformation key, -1 for hidden ones).
CStringArray BuildTablePreviewScript(CTarnwickDoc& doc, CTable& table);

// Writes folder/<stem>.vbs (with the script library) and starts it with the script host, its
// output going to <stem>.log and its errors to <stem>.err. Null when the script could not be
// written or started.
std::unique_ptr<pelmaris::core::Process> GenerateTablePreviewScript(CTarnwickDoc& doc, CTable& table,
                                                                    const CString& folder, const CString& stem);
