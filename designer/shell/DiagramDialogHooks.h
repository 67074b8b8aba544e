#pragma once
// What the transform dialog is given and gives back. The dialog lives in a module that builds
// on this one, so the diagram reaches it through the program's services (DesignerServices.h).
#include <memory>
#include <optional>
#include <vector>

#include "designer/model/TarnwickDoc.h"

// What the transform dialog is opened with.
struct CTransformFieldRequest {
  CTarnwickDoc* doc = nullptr;
  CTable* table = nullptr;
  int startCommand = -1;      // a Transformations command to run at once, or -1 / 0
  CString workFolder;         // a fresh work folder for the dialog's preview
  CString sourceDataFile;     // sample values of the column, one a line (UTF-16)
  CString basedOn;            // "{table}.{column}"
  CString fieldName;
  CString sourceColumn;
  const CField* editedField = nullptr;  // the transformed field being changed; null for a new one
  std::vector<std::unique_ptr<CTransformationGroupBase>> steps;  // clones; the dialog may keep them
};

// What OK gives back: the field's name and its steps, in order.
struct CTransformFieldResult {
  CString fieldName;
  std::vector<std::unique_ptr<CTransformationGroupBase>> steps;
};
