#pragma once
// The model half of turning a table field into cube objects: dimensions, levels, time levels
// and stored measures, with their expressions for the current query. The project tree puts
// the objects these return at their place.
#include <array>
#include <optional>

#include "designer/model/TarnwickDoc.h"

// "Convert to NUMBER datatype": what the diagram is asked to start for a refused measure.
constexpr LPARAM ID_CONVERT_TO_NUMBER = 33064;

// What a date part gives a time level; the expressions hold "@" where the field reference goes.
struct CTimeLevelTemplate {
  const char16_t* keyword;
  const char16_t* name;
  const char16_t* levelType;
  int valueType;
  const char16_t* expression;
  const char16_t* ordering;  // null: no Ordering property
};

// The template of one of the thirteen keywords; nullopt for any other text.
std::optional<CTimeLevelTemplate> FindTimeLevelTemplate(const CString& keyword);
// The template's text with the field reference in place of "@".
CString ExpandTimeLevelText(const char16_t* text, const CString& reference);

// The aggregates a measure offers, by the code a field action names them with, from 1.
inline constexpr std::array<const char16_t*, 4> kAggregatesByCode{u"Count", u"Sum", u"Max", u"Min"};
// The code of a text, 0 for any other; the text of a code, 0 giving "Sum" for a numeric
// field, else "Count".
int AggregateCodeForText(const CString& aggregate);
CString AggregateTextForCode(int code, const CField& field);
// "#{table}.{field}#": the sort code of a range-grouped field.
CString SortCodeReferenceText(const CField& field);

// The level takes the field's type and reference; a range-grouped field also gives (or
// re-points) the "Ordering" property and the level sorts by it.
void SetLevelFromField(CTarnwickDoc& doc, CLevel& level, const CField& field);
void SetMeasureFromField(CTarnwickDoc& doc, CMeasure& measure, const CField& field, int code);

struct CBuiltDimension {
  CDimension* dimension;
  CLevel* level;
};
CBuiltDimension BuildDimensionFromField(CTarnwickDoc& doc, const CField& field);
// Null level for an unknown keyword (the dimension is made all the same).
CBuiltDimension BuildTimeDimensionFromField(CTarnwickDoc& doc, const CField& field, const CString& keyword);
CLevel* BuildLevelFromField(CTarnwickDoc& doc, CDimension& dimension, const CField& field);
// Null for an unknown keyword.
CLevel* BuildTimeLevel(CTarnwickDoc& doc, CDimension& dimension, const CField& field, const CString& keyword);
// Sum, Max or Min of a field that is not numeric is refused: the user is told, the diagram is
// asked to convert the field, and the result is null.
CMeasure* BuildMeasureFromField(CTarnwickDoc& doc, CField& field, int code);
// The member property a field gives a level (name, expression, type); appended to it.
CLevelProperty* BuildLevelPropertyFromField(CTarnwickDoc& doc, CLevel& level, const CField& field);
