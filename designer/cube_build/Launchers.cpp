#include "designer/cube_build/Launchers.h"

#include <sys/stat.h>

#include <vector>

#include "platform/core/process.h"
#include "platform/core/program_folder.h"

namespace {

bool CubeExists(CTarnwickDoc& doc) {
  struct stat status {};
  return ::stat(doc.GetCubePath().ToUtf8().c_str(), &status) == 0;
}

bool StartSibling(const CString& program, const std::vector<CString>& arguments = {}) {
  const auto path = pelmaris::core::FindSiblingProgram(program);
  if (!path) return false;
  std::vector<CString> argv{*path};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return pelmaris::core::StartDetached(argv);
}

}  // namespace

bool OnLaunchBrowser(CTarnwickDoc& doc) {
  if (CubeExists(doc)) return StartSibling(u"brisova", {doc.GetCubePath()});
  return StartSibling(u"brisova");
}

bool OpenCubeInBrowser(CTarnwickDoc& doc) {
  if (!CubeExists(doc)) return false;
  return StartSibling(u"brisova", {doc.GetCubePath()});
}

bool OnLaunchDashboard() { return StartSibling(u"dashboard"); }

bool OnLaunchTaskProgram() { return StartSibling(u"task"); }

bool OnLaunchVexmora(CTarnwickDoc& doc) {
  if (CubeExists(doc)) return StartSibling(u"vexmora", {u"/cube:" + doc.GetCubePath()});
  return StartSibling(u"vexmora");
}

bool OnUpdateOpenCube(CTarnwickDoc& doc) { return CubeExists(doc); }
