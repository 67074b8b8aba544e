#pragma once
// A project built into a cube by the unattended build, and the cube read back through the real
// script host.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "designer/app/UnattendedBuild.h"
#include "designer/cube_build/tests/build_fixtures.h"
#include "samples/foodmart/foodmart_project.h"

// Saves the project as text.cubproj in the folder and builds it as "/build" does; the cube's path.
inline CString BuildCube(CTarnwickDoc& doc, const TempFolder& folder) {
  const CString project = folder.File("text.cubproj");
  SaveProjectFile(doc, project);
  CMyCommandLineInfo info;
  ParseCommandLine(info, {u"/build", project, u"/log:" + folder.File("run.log")});
  EXPECT_EQ(RunUnattendedBuild(info), 102) << ReadBytes(folder.File("run.log"));
  return folder.File("text.cub");
}

// Runs body with "cn" open on the cube; what it printed.
inline std::string QueryCube(const TempFolder& folder, const CString& cube, const std::string& body) {
  const auto [exit_code, output] = RunScript(
      folder, "Set cn = CreateObject(\"ADODB.Connection\")\r\ncn.Open \"PROVIDER=MSOLAP.2; DATA SOURCE=" +
                  cube.ToUtf8() + "\"\r\n" + body);
  EXPECT_EQ(exit_code, 0) << output;
  return output;
}

// The FoodMart sales totals the sample's sales file must give.
inline constexpr const char* kSalesTotals =
    "Set cs = CreateObject(\"ADOMD.Cellset\")\r\n"
    "cs.Open \"SELECT {[Measures].[Unit Sales], [Measures].[Store Sales]} ON COLUMNS FROM [text]\", cn\r\n"
    "WScript.Echo cs(0).Value\r\nWScript.Echo cs(1).Value\r\n";

// A Store dimension on store id and the Unit Sales and Store Sales measures of the sales table.
inline void AddSalesCube(CTarnwickDoc& doc, CQuery* query, const CTable& table) {
  const CString prefix = u"{" + table.m_strDisplayName + u"}.{";
  AddLevel(*AddDimension(doc, u"Store"), u"Store", query, prefix + u"store id}");
  AddMeasure(doc, u"Unit Sales", u"Sum", query, prefix + u"unit sales}");
  AddMeasure(doc, u"Store Sales", u"Sum", query, prefix + u"store sales}");
}
