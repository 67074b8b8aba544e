#include "designer/shell/CubeObjectBuilders.h"

#include <array>

#include "designer/shell/CubeObjectNames.h"
#include "designer/shell/ShellIds.h"
#include "platform/core/ui_services.h"

namespace {

constexpr int kMeasureNameLength = 60;
constexpr const char16_t* kOrdering = u"Ordering";

#define PROLOGUE                                                          \
  u"refdate=Now\r\n"                                                      \
  u"ext=\"th\"\r\n"                                                       \
  u"If Day(refdate)=1 or Day(refdate)=21 or Day(refdate)=31 Then\r\n"     \
  u"  ext=\"st\"\r\n"                                                     \
  u"ElseIf Day(refdate)=2 or Day(refdate)=22 Then\r\n"                    \
  u"  ext=\"nd\"\r\n"                                                     \
  u"ElseIf Day(refdate)=3 or Day(refdate)=23 Then\r\n"                    \
  u"  ext=\"rd\"\r\n"                                                     \
  u"End If\r\n"
#define BEFORE_IN_YEAR u"If Month(@)<Month(refdate) or (Month(@)=Month(refdate) and Day(@)<=Day(refdate)) Then\r\n"

constexpr const char16_t* kBlockM = PROLOGUE
    u"If Day(@)<=Day(refdate) Then\r\n"
    u"  value=\"before \" & Day(refdate) & ext & \" of month\"\r\n"
    u"Else\r\n"
    u"  value=\"after \" & Day(refdate) & ext & \" of month\"\r\n"
    u"End If";
constexpr const char16_t* kBlockMO =
    u"If Day(@)<=Day(Now) Then\r\n"
    u"  value=0\r\n"
    u"Else\r\n"
    u"  value=1\r\n"
    u"End If";
constexpr const char16_t* kBlockY = PROLOGUE BEFORE_IN_YEAR
    u"  value=\"before the \" & Day(refdate) & ext & \" of \" & MonthName(Month(refdate))\r\n"
    u"Else\r\n"
    u"  value=\"after the \" & Day(refdate) & ext & \" of \" & MonthName(Month(refdate))\r\n"
    u"End If";
constexpr const char16_t* kBlockYO = BEFORE_IN_YEAR
    u"  value=0\r\n"
    u"Else\r\n"
    u"  value=1\r\n"
    u"End If";
constexpr const char16_t* kBlockA =
    u"refdate=Now\r\n"
    u"refyear=Year(@)\r\n" BEFORE_IN_YEAR
    u"  refyear=Year(@)-1\r\n"
    u"End If\r\n"
    u"value=FormatDateTime(DateSerial(refyear,Month(refdate),Day(refdate))+1,2) & \"-\" & "
    u"FormatDateTime(DateSerial(refyear+1,Month(refdate),Day(refdate)),2)\r\n";
constexpr const char16_t* kBlockAO =
    u"refyear=Year(Now)\r\n" BEFORE_IN_YEAR
    u"  value=Year(@)-1\r\n"
    u"Else\r\n"
    u"  value=Year(@)\r\n"
    u"End If";

#undef PROLOGUE
#undef BEFORE_IN_YEAR

constexpr std::array<CTimeLevelTemplate, 13> kTimeLevels{{
    {u"year", u"Year", u"YEAR", 2, u"Year(@)", nullptr},
    {u"yearquarter", u"Year-Quarter", u"REGULAR", 3, u"Year(@) & \"-Q\" & DatePart(\"q\",@)", nullptr},
    {u"quarter", u"Quarter name", u"QUARTER", 3, u"\"Q\" & DatePart(\"q\",@)", nullptr},
    {u"month", u"Month name", u"MONTH", 3, u"MonthName(Month(@))", u"Month(@)"},
    {u"yearmonth", u"Year-Month", u"REGULAR", 3, u"MonthName(Month(@)) & \" \" &   Year(@)", u"Year(@)*100 + Month(@)"},
    {u"weekofyear", u"Week of year", u"WEEK", 2, u"DatePart(\"ww\",@)", nullptr},
    {u"weekday", u"Weekday name", u"DAYOFWEEK", 3, u"WeekdayName(Weekday(@))", u"Weekday(@)"},
    {u"day", u"Day", u"DAY", 2, u"Day(@)", nullptr},
    {u"hour", u"Hour", u"HOUR", 2, u"Hour(@)", nullptr},
    {u"minute", u"Minute", u"MINUTE", 2, u"Minute(@)", nullptr},
    {u"mtd", u"Month to date", u"REGULAR", 3, kBlockM, kBlockMO},
    {u"ytd", u"Year to date", u"REGULAR", 3, kBlockY, kBlockYO},
    {u"mat", u"Mobile annual totals", u"REGULAR", 3, kBlockA, kBlockAO},
}};

CString CurrentKey(const CTarnwickDoc& doc) {
  const CQuery* query = doc.GetCurrentQuery();
  return query ? query->GetIdentifier() : CString();
}

// The level's "Ordering" property (ignoring case), made when it has none: a level re-bound to
// a range-grouped field must not get a second property of that name.
CLevelProperty& OrderingProperty(CLevel& level) {
  for (const auto& property : level.m_arrProperties) {
    if (property->m_strName.CompareNoCase(kOrdering) == 0) return *property;
  }
  return *level.m_arrProperties[level.AddProperty(std::make_unique<CLevelProperty>(&level, kOrdering))];
}

void SetOrdering(CTarnwickDoc& doc, CLevel& level, const CString& expression) {
  CLevelProperty& ordering = OrderingProperty(level);
  ordering.SetExpression(CurrentKey(doc), expression);
  ordering.m_nValueType = kTypeClassNumeric;
  level.m_strSortBy = u"Property Ordering";
}

CLevel& AppendLevel(CDimension& dimension, std::unique_ptr<CLevel> level) {
  return *dimension.m_arrLevels[dimension.AddLevel(std::move(level))];
}

}  // namespace

std::optional<CTimeLevelTemplate> FindTimeLevelTemplate(const CString& keyword) {
  for (const CTimeLevelTemplate& entry : kTimeLevels) {
    if (keyword == entry.keyword) return entry;
  }
  return std::nullopt;
}

CString ExpandTimeLevelText(const char16_t* text, const CString& reference) {
  CString expanded;
  for (const char16_t* ch = text; *ch; ++ch) {
    if (*ch == u'@') {
      expanded += reference;
    } else {
      expanded += *ch;
    }
  }
  return expanded;
}

int AggregateCodeForText(const CString& aggregate) {
  for (std::size_t code_idx = 0; code_idx < kAggregatesByCode.size(); ++code_idx) {
    if (aggregate == kAggregatesByCode[code_idx]) return static_cast<int>(code_idx) + 1;
  }
  return 0;
}

CString AggregateTextForCode(int code, const CField& field) {
  if (code >= 1 && code <= static_cast<int>(kAggregatesByCode.size())) return kAggregatesByCode[static_cast<std::size_t>(code) - 1];
  return field.GetTypeClass() == kTypeClassNumeric ? u"Sum" : u"Count";
}

CString SortCodeReferenceText(const CField& field) { return u"#" + FieldReferenceText(field) + u"#"; }

void SetLevelFromField(CTarnwickDoc& doc, CLevel& level, const CField& field) {
  level.m_nValueType = field.GetTypeClass();
  level.SetExpression(CurrentKey(doc), FieldReferenceText(field));
  if (field.IsTransformed() && field.GetLastTransformationType() == 6) {
    SetOrdering(doc, level, SortCodeReferenceText(field));
  }
  doc.SetChanged(true);
}

void SetMeasureFromField(CTarnwickDoc& doc, CMeasure& measure, const CField& field, int code) {
  measure.m_strAggregate = AggregateTextForCode(code, field);
  measure.m_nValueType = field.GetTypeClass();
  measure.SetExpression(CurrentKey(doc), FieldReferenceText(field));
  doc.SetChanged(true);
}

CBuiltDimension BuildDimensionFromField(CTarnwickDoc& doc, const CField& field) {
  doc.SetChanged(true);
  const CString name = MakeUniqueDimensionName(doc, field.m_strName);
  CDimension& dimension =
      *doc.m_arrDimensions[doc.m_arrDimensions.Add(std::make_unique<CDimension>(&doc, name, kDimensionStandard))];
  return {&dimension, BuildLevelFromField(doc, dimension, field)};
}

CBuiltDimension BuildTimeDimensionFromField(CTarnwickDoc& doc, const CField& field, const CString& keyword) {
  doc.SetChanged(true);
  const CString name = MakeUniqueDimensionName(doc, field.m_strName + u"-" + keyword);
  CDimension& dimension =
      *doc.m_arrDimensions[doc.m_arrDimensions.Add(std::make_unique<CDimension>(&doc, name, kDimensionTime))];
  return {&dimension, BuildTimeLevel(doc, dimension, field, keyword)};
}

CLevel* BuildLevelFromField(CTarnwickDoc& doc, CDimension& dimension, const CField& field) {
  doc.SetChanged(true);
  CLevel& level = AppendLevel(
      dimension, std::make_unique<CLevel>(&dimension, MakeUniqueLevelName(dimension, field.m_strName), u"REGULAR"));
  SetLevelFromField(doc, level, field);
  return &level;
}

CLevel* BuildTimeLevel(CTarnwickDoc& doc, CDimension& dimension, const CField& field, const CString& keyword) {
  doc.SetChanged(true);
  const auto entry = FindTimeLevelTemplate(keyword);
  if (!entry) return nullptr;
  const CString reference = FieldReferenceText(field);
  CLevel& level = AppendLevel(
      dimension, std::make_unique<CLevel>(&dimension, MakeUniqueLevelName(dimension, entry->name), entry->levelType));
  level.SetExpression(CurrentKey(doc), ExpandTimeLevelText(entry->expression, reference));
  level.m_nValueType = entry->valueType;
  if (entry->ordering) SetOrdering(doc, level, ExpandTimeLevelText(entry->ordering, reference));
  return &level;
}

CMeasure* BuildMeasureFromField(CTarnwickDoc& doc, CField& field, int code) {
  if (field.GetTypeClass() != kTypeClassNumeric && code >= 2 && code <= 4) {
    AfxMessageBox(u"This field must be converted to NUMBER datatype first.", MB_OK);
    doc.GetTableViewWnd().PostMessage(WM_ADD_TRANSFORMED_FIELD, reinterpret_cast<WPARAM>(&field),
                                      ID_CONVERT_TO_NUMBER);
    return nullptr;
  }
  doc.SetChanged(true);
  CMeasure& measure =
      *doc.m_arrMeasures[doc.m_arrMeasures.Add(std::make_unique<CMeasure>(kMeasureStored, &doc, u"__newmeasure__"))];
  SetMeasureFromField(doc, measure, field, code);
  measure.m_strName = MakeUniqueMeasureName(doc, field.m_strName.Left(kMeasureNameLength), measure.m_strAggregate);
  return &measure;
}

CLevelProperty* BuildLevelPropertyFromField(CTarnwickDoc& doc, CLevel& level, const CField& field) {
  auto property = std::make_unique<CLevelProperty>(&level, level.MakeUniquePropertyName(field.m_strName));
  property->SetExpression(CurrentKey(doc), FieldReferenceText(field));
  property->m_nValueType = field.GetTypeClass();
  CLevelProperty* added = level.m_arrProperties[level.AddProperty(std::move(property))];
  doc.SetChanged(true);
  return added;
}
