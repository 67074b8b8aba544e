#pragma once
// The grid item of an HTML template: free text in place (line breaks kept as escapes) and a
// button that opens the template editor. Its tooltip is its name, never the template.
#include "dashboard/shell/ui/EscapedTextProperty.h"

#include "dashboard/engine/DashboardServices.h"
#include "dashboard/engine/MyProperty.h"

class CHTMLProperty : public CEscapedTextProperty {
 public:
  // The services' editHtmlTemplate opens the editor; they outlive the grid.
  CHTMLProperty(const CString& value, CMyProperty* property, const CDashboardServices& services);

 protected:
  bool DisplayEditorDialog(wxPropertyGrid* grid, wxVariant& value) override;

 private:
  const CDashboardServices& m_services;
};
