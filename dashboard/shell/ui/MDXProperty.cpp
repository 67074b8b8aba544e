/*
 * Opens the MDX editor with the whole query text and the cube path, and puts the text it returns
 * back in the grid.
 */
#include "dashboard/shell/ui/MDXProperty.h"

#include "platform/ui/wx_text.h"

using pelmaris::ui::ToWx;

CMDXProperty::CMDXProperty(const CString& value, CMyProperty* property, const CDashboardServices& services)
    : CEscapedTextProperty("MDX Query", ToWx(property->m_strName), ToWx(value)), m_services(services) {
  SetClientData(property);
}

bool CMDXProperty::DisplayEditorDialog(wxPropertyGrid*, wxVariant& value) {
  // Without a cube-file item the editor gets an empty path.
  const CString cube_path = m_pCubeFileProperty ? pelmaris::ui::ToCString(m_pCubeFileProperty->GetValueAsString()) : CString();
  value = ToWx(m_services.editMdxQuery(cube_path, pelmaris::ui::ToCString(value.GetString())));
  return true;
}
