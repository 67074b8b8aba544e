#include "designer/cube_build/ui/CubeBuildWindows.h"

#include "designer/cube_build/ui/WaitBuildDlgWindow.h"
#include "designer/cube_build/ui/WaitDlgWindow.h"

void RegisterCubeBuildWindows() {
  pelmaris::core::RegisterModalRunner<CWaitBuildDlg>(std::function<int(CWaitBuildDlg&)>([](CWaitBuildDlg& logic) {
    CWaitBuildDlgWindow window(pelmaris::ui::DialogParent(), logic);
    return window.RunModal();
  }));
  pelmaris::core::RegisterModalRunner<CWaitDlg>(std::function<int(CWaitDlg&)>([](CWaitDlg& logic) {
    CWaitDlgWindow window(pelmaris::ui::DialogParent(), logic);
    return window.RunModal();
  }));
}
