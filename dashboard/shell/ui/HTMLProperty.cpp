/*
 * Sends the property's whole text through the services' template editor and puts the result back
 * in the grid.
 */
#include "dashboard/shell/ui/HTMLProperty.h"

#include "platform/ui/wx_text.h"

using pelmaris::ui::ToWx;

CHTMLProperty::CHTMLProperty(const CString& value, CMyProperty* property, const CDashboardServices& services)
    : CEscapedTextProperty("HTML Template", ToWx(property->m_strName), ToWx(value)), m_services(services) {
  SetClientData(property);
  SetHelpString("HTML Template");
}

bool CHTMLProperty::DisplayEditorDialog(wxPropertyGrid*, wxVariant& value) {
  value = ToWx(m_services.editHtmlTemplate(pelmaris::ui::ToCString(value.GetString())));
  // True makes the grid take up value, whatever text the editor returned.
  return true;
}
