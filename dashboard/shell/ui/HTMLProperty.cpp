#include "dashboard/shell/ui/HTMLProperty.h"

#include "dashboard/shell/PropertyEditorHooks.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToWx;

CHTMLProperty::CHTMLProperty(const CString& value, CMyProperty* property)
    : CEscapedTextProperty("HTML Template", ToWx(property->m_strName), ToWx(value)) {
  SetClientData(property);
  SetHelpString("HTML Template");
}

bool CHTMLProperty::DisplayEditorDialog(wxPropertyGrid*, wxVariant& value) {
  CString text = pelmaris::ui::ToCString(value.GetString());
  if (!RunHtmlEditor(text)) return false;
  value = ToWx(text);
  return true;
}
