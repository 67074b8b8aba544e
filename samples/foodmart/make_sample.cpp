// Writes the FoodMart sample project for a data folder: make_foodmart_sample <data folder> <project file>
#include <cstdio>
#include <filesystem>

#include "platform/core/exceptions.h"
#include "samples/foodmart/foodmart_project.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: make_foodmart_sample <folder of the FoodMart CSV files> <project file>\n", stderr);
    return 2;
  }
  try {
    const std::filesystem::path data = std::filesystem::absolute(argv[1]).lexically_normal();
    auto doc = MakeFoodMartProject(CString(data.string()));
    SaveProjectFile(*doc, CString(argv[2]));
  } catch (const CException& error) {
    std::fprintf(stderr, "make_foodmart_sample: %s\n", error.what());
    return 1;
  }
  return 0;
}
