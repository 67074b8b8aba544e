#include "samples/foodmart/foodmart_project.h"

#include "designer/model/TransformationGroupOneToOneMapping.h"
#include "platform/core/archive.h"
#include "platform/core/file.h"

namespace {

struct TableSpec {
  const char16_t* name;
  std::initializer_list<std::pair<const char16_t*, int32_t>> fields;
};

// Only the columns the cube reads; ids are numbers.
const TableSpec kTables[] = {
    {u"sales_fact_1997",
     {{u"product_id", kAdDouble}, {u"time_id", kAdDouble}, {u"customer_id", kAdDouble}, {u"store_id", kAdDouble},
      {u"store_sales", kAdDouble}, {u"store_cost", kAdDouble}, {u"unit_sales", kAdDouble}}},
    {u"time_by_day", {{u"time_id", kAdDouble}, {u"the_year", kAdDouble}, {u"quarter", kAdVarChar},
                      {u"month_of_year", kAdDouble}}},
    {u"product", {{u"product_id", kAdDouble}, {u"product_class_id", kAdDouble}}},
    {u"product_class", {{u"product_class_id", kAdDouble}, {u"product_category", kAdVarChar},
                        {u"product_department", kAdVarChar}, {u"product_family", kAdVarChar}}},
    {u"store", {{u"store_id", kAdDouble}, {u"store_city", kAdVarChar}, {u"store_state", kAdVarChar},
                {u"store_country", kAdVarChar}}},
    {u"customer", {{u"customer_id", kAdDouble}, {u"gender", kAdVarChar}}},
};

CString Ref(const CString& table, const CString& field) { return u"{" + table + u"}.{" + field + u"}"; }

CTable* FindTable(CQuery& query, const CString& name) {
  for (const auto& table : query.m_arrTables) {
    if (table->m_strDisplayName == name) return table.get();
  }
  return nullptr;
}

void AddTables(CQuery& query, const FoodMartSource& source) {
  int left = 20;
  for (const TableSpec& spec : kTables) {
    auto table = std::make_unique<CTable>();
    table->m_strDisplayName = spec.name;
    table->m_strSourceName = CString(spec.name) + source.table_suffix;
    table->m_nSourceKind = kSourceDatabase;
    table->m_nQuoteStyle = static_cast<uint16_t>(source.quote_style);
    table->m_strConnectionString = source.connection_string;
    table->m_rectBox = CRect(left, 20, left + 150, 200);
    left += 180;
    CTable* added = query.m_arrTables[query.AddTable(std::move(table))];
    for (const auto& [name, type] : spec.fields) {
      auto field = std::make_unique<CField>(name, type, CString(), added);
      field->m_nPosition = added->m_arrFields.GetSize();
      added->AddField(std::move(field));
    }
  }
}

void Relate(CQuery& query, const CString& first_table, const CString& second_table, const CString& field,
            const CString& second_field = {}) {
  CField* first = FindTable(query, first_table)->FindFieldByName(field);
  CField* second = FindTable(query, second_table)->FindFieldByName(second_field.IsEmpty() ? field : second_field);
  auto relation = std::make_unique<CRelation>(first, second);
  relation->m_nJoinType = kJoinInner;
  query.AddRelation(std::move(relation));
}

// customer.gender as Male / Female through a one-to-one mapping.
void AddGenderField(CQuery& query) {
  CTable* customer = FindTable(query, u"customer");
  auto field = std::make_unique<CField>(u"Gender", kAdVarChar, CString(), customer);
  field->m_nKind = kFieldTransformed;
  field->m_strSourceFieldName = u"gender";
  field->m_nPosition = 1;
  auto mapping = std::make_unique<CTransformationGroupOneToOneMapping>();
  for (const auto& [category, value] : {std::pair{u"Male", u"M"}, std::pair{u"Female", u"F"}}) {
    auto association = std::make_unique<COneToOneAssociation>();
    association->m_strCategory = category;
    association->m_arrValues.Add(value);
    mapping->m_arrCategories.Add(std::move(association));
  }
  field->AddTransformation(std::move(mapping));
  field->UpdateTransformedType();
  customer->AddField(std::move(field));
}

struct LevelSpec {
  const char16_t* name;
  const char16_t* table;
  const char16_t* field;
  int32_t value_type;
  const char16_t* time_type;
};

void AddDimension(CTarnwickDoc& doc, const CQuery& query, const CString& name, int32_t type,
                  std::initializer_list<LevelSpec> levels) {
  auto dimension = std::make_unique<CDimension>(&doc, name, type);
  for (const LevelSpec& spec : levels) {
    auto level = std::make_unique<CLevel>(dimension.get(), spec.name, spec.time_type);
    level->m_nValueType = spec.value_type;
    level->SetExpression(query.GetIdentifier(), Ref(spec.table, spec.field));
    dimension->AddLevel(std::move(level));
  }
  doc.m_arrDimensions.Add(std::move(dimension));
}

void AddMeasure(CTarnwickDoc& doc, const CQuery& query, const CString& name, const CString& aggregate,
                const CString& field) {
  auto measure = std::make_unique<CMeasure>(kMeasureStored, &doc, name);
  measure->m_strAggregate = aggregate;
  measure->m_nShowAggregate = 0;
  measure->m_nValueType = 2;
  measure->m_strFormat = u"#!#2#y";
  measure->SetExpression(query.GetIdentifier(), Ref(u"sales_fact_1997", field));
  doc.m_arrMeasures.Add(std::move(measure));
}

}  // namespace

FoodMartSource TextFolderSource(const CString& data_folder) {
  return {u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + data_folder + u";Extended Properties=text", u".csv", 2};
}

std::unique_ptr<CTarnwickDoc> MakeFoodMartProject(const CString& data_folder) {
  return MakeFoodMartProject(TextFolderSource(data_folder));
}

std::unique_ptr<CTarnwickDoc> MakeFoodMartProject(const FoodMartSource& source) {
  auto doc = std::make_unique<CTarnwickDoc>();
  doc->AddDefaultQuery();
  CQuery& query = *doc->m_arrQueries[0];
  query.m_strName = u"Sales";
  AddTables(query, source);
  Relate(query, u"sales_fact_1997", u"time_by_day", u"time_id");
  Relate(query, u"sales_fact_1997", u"product", u"product_id");
  Relate(query, u"product", u"product_class", u"product_class_id");
  Relate(query, u"sales_fact_1997", u"store", u"store_id");
  Relate(query, u"sales_fact_1997", u"customer", u"customer_id");
  AddGenderField(query);

  AddDimension(*doc, query, u"Time", kDimensionTime,
               {{u"Year", u"time_by_day", u"the_year", kTypeClassNumeric, u"YEAR"},
                {u"Quarter", u"time_by_day", u"quarter", kTypeClassText, u"QUARTER"},
                {u"Month", u"time_by_day", u"month_of_year", kTypeClassNumeric, u"MONTH"}});
  AddDimension(*doc, query, u"Product", kDimensionStandard,
               {{u"Family", u"product_class", u"product_family", kTypeClassText, u""},
                {u"Department", u"product_class", u"product_department", kTypeClassText, u""},
                {u"Category", u"product_class", u"product_category", kTypeClassText, u""}});
  AddDimension(*doc, query, u"Store", kDimensionStandard,
               {{u"Country", u"store", u"store_country", kTypeClassText, u""},
                {u"State", u"store", u"store_state", kTypeClassText, u""},
                {u"City", u"store", u"store_city", kTypeClassText, u""}});
  AddDimension(*doc, query, u"Gender", kDimensionStandard, {{u"Gender", u"customer", u"Gender", kTypeClassText, u""}});

  AddMeasure(*doc, query, u"Unit Sales", u"Sum", u"unit_sales");
  AddMeasure(*doc, query, u"Store Sales", u"Sum", u"store_sales");
  AddMeasure(*doc, query, u"Store Cost", u"Sum", u"store_cost");
  AddMeasure(*doc, query, u"Sales Count", u"Count", u"unit_sales");
  auto profit = std::make_unique<CMeasure>(kMeasureCalculated, doc.get(), u"Profit");
  profit->SetExpression(kCalculatedMemberKey, u"[Store Sales] - [Store Cost]");
  profit->m_strFormat = u"#!#2#y";
  doc->m_arrMeasures.Add(std::move(profit));

  auto year = std::make_unique<CCriteria>();
  year->m_pField = FindTable(query, u"time_by_day")->FindFieldByName(u"the_year");
  year->m_strOperator = u"equals";
  year->m_strValue = u"1997";
  year->m_nGroup = 1;
  query.m_criterias.Add(std::move(year));
  return doc;
}

void SaveProjectFile(CTarnwickDoc& doc, const CString& path) {
  CFile file(path, CFile::modeCreate | CFile::modeWrite);
  CArchive ar(&file, CArchive::store);
  doc.Serialize(ar);
  ar.Close();
  file.Close();
}

CField* FindFoodMartField(CTarnwickDoc& doc, const CString& table, const CString& field) {
  CTable* found = FindTable(*doc.m_arrQueries[0], table);
  return found ? found->FindFieldByName(field) : nullptr;
}
