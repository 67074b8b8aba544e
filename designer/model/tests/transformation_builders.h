#pragma once
// Transformation steps built in one call for the tests.
#include <memory>
#include <utility>
#include <vector>

#include "designer/model/TransformationGroupConvertToDate.h"
#include "designer/model/TransformationGroupConvertToNumber.h"
#include "designer/model/TransformationGroupCustom.h"
#include "designer/model/TransformationGroupExtractOrRemove.h"
#include "designer/model/TransformationGroupOneToOneMapping.h"
#include "designer/model/TransformationGroupRanges.h"
#include "designer/model/TransformationGroupReplace.h"

inline std::unique_ptr<CTransformationGroupReplace> Replace(const CString& find, const CString& by, int match_case = 0) {
  auto step = std::make_unique<CTransformationGroupReplace>();
  step->m_strFind = find;
  step->m_strReplacement = by;
  step->m_nMatchCase = match_case;
  return step;
}

inline std::unique_ptr<CTransformationGroupConvertToDate> ConvertToDate(const CString& format,
                                                                        const CString& months = {}) {
  auto step = std::make_unique<CTransformationGroupConvertToDate>();
  step->m_strFormat = format;
  step->m_strMonthNames = months;
  return step;
}

inline std::unique_ptr<CTransformationGroupConvertToNumber> ConvertToNumber(const CString& symbol) {
  auto step = std::make_unique<CTransformationGroupConvertToNumber>();
  step->m_strDecimalSymbol = symbol;
  return step;
}

inline std::unique_ptr<CTransformationGroupCustom> Custom(const CString& code) {
  auto step = std::make_unique<CTransformationGroupCustom>();
  step->m_strCode = code;
  return step;
}

inline std::unique_ptr<CTransformationGroupExtractOrRemove> Extract(bool extract, bool left, bool by_count,
                                                                    const CString& delimiter, int count,
                                                                    bool include, bool match_case = false) {
  auto step = std::make_unique<CTransformationGroupExtractOrRemove>();
  step->m_bExtract = extract;
  step->m_bFromLeft = left;
  step->m_bByCount = by_count;
  step->m_strDelimiter = delimiter;
  step->m_nCount = count;
  step->m_bIncludeDelimiter = include;
  step->m_bMatchCase = match_case;
  return step;
}

inline std::unique_ptr<CTransformationGroupOneToOneMapping> Mapping(
    const std::vector<std::pair<CString, std::vector<CString>>>& categories, const CString& default_category) {
  auto step = std::make_unique<CTransformationGroupOneToOneMapping>();
  for (const auto& [name, values] : categories) {
    auto category = std::make_unique<COneToOneAssociation>();
    category->m_strCategory = name;
    for (const CString& value : values) category->m_arrValues.Add(value);
    step->m_arrCategories.Add(std::move(category));
  }
  step->m_strDefaultCategory = default_category;
  return step;
}

inline CRange MakeRange(const CString& label, double lower, bool lower_included, double upper, bool upper_included,
                        int32_t bounds) {
  CRange range;
  range.m_strLabel = label;
  range.m_dLowerBound = lower;
  range.m_bLowerIncluded = lower_included;
  range.m_dUpperBound = upper;
  range.m_bUpperIncluded = upper_included;
  range.m_nBoundsPresent = bounds;
  return range;
}

inline std::unique_ptr<CTransformationGroupRanges> Ranges(const std::vector<CRange>& ranges) {
  auto step = std::make_unique<CTransformationGroupRanges>();
  for (const CRange& range : ranges) step->m_arrRanges.Add(range.Clone());
  return step;
}
