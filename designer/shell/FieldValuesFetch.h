#pragma once
// The values a column of a source table holds, fetched the one way the filter dialog, the
// transform dialog and "Add Transform field..." all use: the services' fetch writes them from
// a fresh work folder while the wait dialog shows.
#include <optional>

#include "designer/model/TarnwickDoc.h"

struct FieldValuesFetch {
  bool distinct = true;         // SELECT DISTINCT; else a sample of the rows
  bool apply_criteria = false;  // the current query's filter criteria on the field's table
  CString wait_message;         // empty: the wait dialog's own
};

// The values file (UTF-16LE, each value ended by CR LF); nothing when the user cancelled the
// wait (the script is ended) or when nothing could be fetched (the user has been told why).
std::optional<CString> FetchFieldValues(CTarnwickDoc& doc, CField& field, const FieldValuesFetch& fetch);
