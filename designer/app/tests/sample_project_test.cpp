// The committed sample project still loads with the current project format and matches what
// the generator makes now.
#include <gtest/gtest.h>

#include "designer/cube_build/tests/build_fixtures.h"
#include "samples/foodmart/foodmart_project.h"

namespace {

// Flattens a project to text, one line per query, dimension and measure in stored order, so a
// renamed, missing or reordered item changes the string. Field lists, level expressions and
// connection strings are left out, and differences there go unnoticed.
CString Outline(const CTarnwickDoc& doc) {
  CString outline;
  for (const auto& query : doc.m_arrQueries) {
    outline += query->m_strName + u":";
    for (const auto& table : query->m_arrTables) outline += u" " + table->m_strSourceName;
    outline += u"\n";
  }
  for (const auto& dimension : doc.m_arrDimensions) {
    outline += dimension->m_strName + u":";
    for (const auto& level : dimension->m_arrLevels) outline += u" " + level->m_strName;
    outline += u"\n";
  }
  for (const auto& measure : doc.m_arrMeasures) outline += measure->m_strName + u" " + measure->m_strAggregate + u"\n";
  return outline;
}

TEST(SampleProject, CommittedFileMatchesTheGenerator) {
  CTarnwickDoc committed;
  ASSERT_TRUE(committed.LoadProjectFile(CString(PELMARIS_SOURCE_DIR) + u"/samples/foodmart/sales.cubproj"));
  // The outline holds no connection strings, so the folder given to the generator can be
  // arbitrary.
  EXPECT_EQ(Outline(committed), Outline(*MakeFoodMartProject(u"/any")));
  // Outline skips relations and criteria, so the first query's are checked by count alone.
  EXPECT_EQ(committed.m_arrQueries[0]->m_arrRelations.GetSize(), 5);
  EXPECT_EQ(committed.m_arrQueries[0]->m_criterias.GetSize(), 1);
}

}  // namespace
