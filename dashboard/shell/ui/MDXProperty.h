#pragma once
// The grid item of an MDX query: free text in place (line breaks kept as escapes) and a button
// that opens the query editor on the cube path the grid shows at that moment.
#include "dashboard/shell/ui/EscapedTextProperty.h"

#include "dashboard/engine/DashboardServices.h"
#include "dashboard/engine/MyProperty.h"

class CMDXProperty : public CEscapedTextProperty {
 public:
  // The services' editMdxQuery opens the editor; they outlive the grid.
  CMDXProperty(const CString& value, CMyProperty* property, const CDashboardServices& services);

  // The cube-file item of the same group, or null.
  wxPGProperty* m_pCubeFileProperty = nullptr;

 protected:
  bool DisplayEditorDialog(wxPropertyGrid* grid, wxVariant& value) override;

 private:
  const CDashboardServices& m_services;
};
