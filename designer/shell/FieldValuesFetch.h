#pragma once
// The values a column of a source table holds, fetched the one way the filter dialog, the
// transform dialog and "Add Transform field..." all use: the services' fetch writes them from
// a fresh work folder while the wait dialog shows. Each caller words its own messages.
#include <optional>

#include "designer/model/TarnwickDoc.h"

struct FieldValuesFetch {
  bool distinct = true;         // SELECT DISTINCT; else a sample of the rows
  bool apply_criteria = false;  // the current query's filter criteria on the field's table
  CString wait_message;         // empty: the wait dialog's own
};

struct FetchedFieldValues {
  enum class End {
    kValues,      // file holds them (UTF-16LE, each value ended by CR LF)
    kCancelled,   // the user cancelled the wait; the script has been ended
    kNotStarted,  // no process
    kFailed,      // the script failed; failure is the host's message, empty when it said nothing
    kNoOutput,    // the script ended cleanly but left no values file
  };
  End end = End::kCancelled;
  CString file;
  CString failure;
};

FetchedFieldValues FetchFieldValues(CTarnwickDoc& doc, CField& field, const FieldValuesFetch& fetch);

// The transform commands' handling: the values file, or nothing once the user has been told
// why there is none (nothing is said for a cancelled wait).
std::optional<CString> TransformValuesFile(const FetchedFieldValues& fetched);
