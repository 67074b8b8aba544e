#include "designer/shell/CubeObjectNames.h"

#include "designer/model/ExpressionSyntax.h"

namespace {

CString ReplaceNameCharacters(const CString& text, char16_t replacement, bool wide_too) {
  const CString forbidden = GetForbiddenNameCharacters();
  CString cleaned = text;
  for (int pos = 0; pos < cleaned.GetLength(); ++pos) {
    const char16_t ch = cleaned[pos];
    if ((wide_too && ch >= 0x100) || forbidden.Find(ch) >= 0) cleaned.SetAt(pos, replacement);
  }
  return cleaned;
}

// candidate, else base followed by 1, 2, 3 ... until taken() says no.
template <class Taken>
CString Numbered(const CString& candidate, const CString& base, Taken taken) {
  CString result = candidate;
  int counter = 0;
  while (taken(result)) result.Format(u"%s%d", base, ++counter);
  return result;
}

}  // namespace

CString MakeUniqueDimensionName(const CTarnwickDoc& doc, const CString& text) {
  const CString base = ReplaceNameCharacters(text.CompareNoCase(u"name") == 0 ? u"_name" : text, u'-', false);
  return Numbered(base, base, [&doc](const CString& name) {
    for (const auto& dimension : doc.m_arrDimensions) {
      if (dimension->m_strName.CompareNoCase(name) == 0) return true;
    }
    return false;
  });
}

CString MakeUniqueLevelName(const CDimension& dimension, const CString& text) {
  const CString base = ReplaceNameCharacters(text, u'*', true);
  const CString first = base.CompareNoCase(u"parent") == 0 ? base + u"1" : base;
  return Numbered(first, base, [&dimension](const CString& name) {
    for (const auto& level : dimension.m_arrLevels) {
      if (level->m_strName.CompareNoCase(name) == 0) return true;
    }
    return false;
  });
}

CString MakeUniqueMeasureName(const CTarnwickDoc& doc, const CString& text, const CString& aggregate) {
  const CString base = ReplaceNameCharacters(text, u'*', true);
  return Numbered(base, base, [&doc, &aggregate](const CString& name) {
    for (const auto& measure : doc.m_arrMeasures) {
      if (measure->m_strName.CompareNoCase(name) == 0 && measure->m_strAggregate == aggregate) return true;
    }
    return false;
  });
}

int SortedDimensionPosition(const std::vector<const CDimension*>& siblings, const CString& name) {
  for (size_t idx = 0; idx < siblings.size(); ++idx) {
    if (siblings[idx]->m_strName.CompareNoCase(name) >= 0) return static_cast<int>(idx);
  }
  return static_cast<int>(siblings.size());
}

int SortedMeasurePosition(const std::vector<const CMeasure*>& siblings, const CMeasure& measure) {
  for (size_t idx = 0; idx < siblings.size(); ++idx) {
    const int by_name = siblings[idx]->m_strName.CompareNoCase(measure.m_strName);
    if (by_name > 0) return static_cast<int>(idx);
    if (by_name == 0 && siblings[idx]->m_strAggregate.CompareNoCase(measure.m_strAggregate) >= 0) {
      return static_cast<int>(idx);
    }
  }
  return static_cast<int>(siblings.size());
}
