#pragma once
// The FoodMart sample cube, built once per build folder by the real designer program
// ("tarnwick /build") from the sample project over the shared FoodMart CSV files.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/process.h"
#include "samples/foodmart/foodmart_project.h"

inline CString FoodMartCubePath() {
  const std::filesystem::path folder = std::filesystem::path(PELMARIS_BIN_DIR).parent_path() / "tests" / "dashboard_foodmart";
  const std::filesystem::path cube = folder / "sales.cub";
  if (std::filesystem::exists(cube)) return CString(cube.string());
  std::filesystem::create_directories(folder);
  // Built beside and renamed into place, so concurrent tests never see half a cube.
  char pattern[256];
  std::snprintf(pattern, sizeof pattern, "%s/build-XXXXXX", folder.c_str());
  const std::filesystem::path work = ::mkdtemp(pattern);
  auto project = MakeFoodMartProject(CString(PELMARIS_FOODMART_DIR));
  SaveProjectFile(*project, CString((work / "sales.cubproj").string()));
  pelmaris::core::ProcessOptions options;
  options.argv = {CString(PELMARIS_BIN_DIR) + u"/tarnwick", u"/build", CString((work / "sales.cubproj").string()),
                  u"/log:" + CString((work / "run.log").string())};
  options.environment = {{u"DISPLAY", u""}, {u"XDG_DATA_HOME", CString((work / "data").string())},
                         {u"XDG_CONFIG_HOME", CString((work / "config").string())}};
  pelmaris::core::Process tarnwick;
  const bool built = tarnwick.Start(options) && tarnwick.Wait() == 102;
  if (built) std::filesystem::rename(work / "sales.cub", cube);
  std::filesystem::remove_all(work);
  return built ? CString(cube.string()) : CString();
}
