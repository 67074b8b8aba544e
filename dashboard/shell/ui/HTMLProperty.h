#pragma once
// The grid item of an HTML template: free text in place (line breaks kept as escapes) and a
// button that opens the template editor. Its tooltip is its name, never the template.
#include "dashboard/shell/ui/EscapedTextProperty.h"

#include "dashboard/engine/MyProperty.h"

class CHTMLProperty : public CEscapedTextProperty {
 public:
  CHTMLProperty(const CString& value, CMyProperty* property);

 protected:
  bool DisplayEditorDialog(wxPropertyGrid* grid, wxVariant& value) override;
};
