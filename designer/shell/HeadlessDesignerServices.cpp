/*
 * Fills in the two services that need no window, the distinct-values fetch and the date literal
 * probe, by forwarding each to the document.
 */
#include "designer/shell/HeadlessDesignerServices.h"

#include <cstdint>

#include "designer/model/TarnwickDoc.h"

void FillHeadlessDesignerServices(CDesignerServices& services) {
  services.fetchDistinctValues = [](CTarnwickDoc& doc, CField& field, const DistinctValuesRequest& request) {
    // The call has to be given a place for the id, but callers of the service read it from the
    // returned process.
    uint32_t process_id = 0;
    return doc.FetchDistinctValues(&field, request.distinct, request.apply_criteria, request.script_path,
                                   request.output_path, request.error_path, &process_id);
  };
  // The probe reports its own failures; the caller goes on either way.
  services.detectDateLiterals = [](CTarnwickDoc& doc, CTable& table) {
    CString ignored;
    doc.DetectDateLiteralStyle(&table, ignored);
  };
}
