#pragma once
// One property of a dashboard or report: a "Category:Short name", an editor type 1-16 and a
// text value in that type's encoding.
#include <memory>

#include "dashboard/engine/PropertyDependency.h"
#include "platform/core/collections.h"
#include "platform/core/cstring.h"

// Editor types; the value encodings are in PropertyValues.h.
enum PropertyType : int {
  kPropText = 1,
  kPropCubeFile = 2,
  kPropMdx = 3,
  kPropHtmlTemplate = 4,
  kPropFont = 5,
  kPropHtmlFontFace = 6,
  kPropFontWeight = 7,
  kPropColor = 8,
  kPropBackgroundType = 9,
  kPropInteger = 10,
  kPropBoolean = 11,
  kPropColorPalette = 12,
  kPropGradientType = 13,
  kPropReportType = 14,
  kPropOrientation = 15,
  kPropPortletPosition = 16,
};

// An integer property is edited from 0 to this (the editor's spin range); files beyond it are damaged.
inline constexpr int kMaxIntegerValue = 65535;

class CMyProperty {
 public:
  // A declared property named by the text of a string id.
  CMyProperty(unsigned id, int type, const CString& default_value, bool style_only);
  // A property made from a template tag (not declared, style-only).
  CMyProperty(const CString& name, int type, const CString& default_value);

  void AddDependency(CMyProperty* target, const CString& values);

  CString m_strName;
  int m_nType;
  CString m_strValue;
  bool m_bVisible = false;
  bool m_bDeclared;
  bool m_bKeep = false;
  bool m_bStyleOnly;
  COwningArray<CPropertyDependency> m_arrDependencies;
};
