#pragma once
// What the designer's logic asks of the running program. The file choosers and the transform
// dialog need a window; the distinct-values fetch and the date-literal probe are the document's
// own work, kept here so that tests can put a script of their own in their place. The program
// fills them once at start-up and hands them to its documents.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/collections.h"
#include "platform/core/process.h"
#include "platform/core/service.h"

class CField;
class CTable;
class CTarnwickDoc;
struct CTransformFieldRequest;
struct CTransformFieldResult;
struct SourceFileChoice;
struct TextFileChoice;

// The script that writes a field's values to output_path, one a line, and its errors to
// error_path.
struct DistinctValuesRequest {
  bool distinct = true;         // SELECT DISTINCT; else a sample of the rows
  bool apply_criteria = false;  // the current query's filter criteria on the field's table
  CString script_path;
  CString output_path;
  CString error_path;
};

class CDesignerServices {
 public:
  template <class Signature>
  using Service = pelmaris::core::Service<Signature>;

  // The open-file dialogs of the file links: the chosen paths in the dialog's order, none when
  // cancelled.
  Service<std::vector<CString>(const SourceFileChoice&)> chooseSourceFiles{"chooseSourceFiles"};
  // The open-file dialog of the text-file commands: nullopt when cancelled.
  Service<std::optional<CStringArray>(const TextFileChoice&)> chooseTextFiles{"chooseTextFiles"};
  // The transform dialog on the request: the result on OK.
  Service<std::optional<CTransformFieldResult>(CTransformFieldRequest&)> transformFieldDialog{"transformFieldDialog"};
  // Starts the values script and returns its process at once; null when nothing was started.
  Service<std::unique_ptr<pelmaris::core::Process>(CTarnwickDoc&, CField&, const DistinctValuesRequest&)>
      fetchDistinctValues{"fetchDistinctValues"};
  // Determines a table's date-literal style (its own failures are not shown).
  Service<void(CTarnwickDoc&, CTable&)> detectDateLiterals{"detectDateLiterals"};

  // The names of the services nobody provided.
  std::vector<std::string> Missing() const;
};
