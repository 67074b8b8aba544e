#include "dashboard/shell/ui/MDXProperty.h"

#include "dashboard/shell/PropertyEditorHooks.h"
#include "platform/ui/wx_text.h"

using pelmaris::ui::ToWx;

CMDXProperty::CMDXProperty(const CString& value, CMyProperty* property)
    : CEscapedTextProperty("MDX Query", ToWx(property->m_strName), ToWx(value)) {
  SetClientData(property);
}

bool CMDXProperty::DisplayEditorDialog(wxPropertyGrid*, wxVariant& value) {
  const CString cube_path = m_pCubeFileProperty ? pelmaris::ui::ToCString(m_pCubeFileProperty->GetValueAsString()) : CString();
  CString query = pelmaris::ui::ToCString(value.GetString());
  if (!RunMdxEditor(cube_path, query)) return false;
  value = ToWx(query);
  return true;
}
