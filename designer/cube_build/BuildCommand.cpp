#include "designer/cube_build/BuildCommand.h"

#include "designer/cube_build/CubeScriptRun.h"
#include "platform/core/exceptions.h"
#include "platform/core/process.h"
#include "platform/core/profile.h"
#include "platform/core/registry.h"
#include "platform/core/ui_services.h"

namespace {

constexpr const char16_t* kProviderDownloadPage = u"https://www.pelmaris.com/download/pivottable-services";

bool HasMeasure(const CTarnwickDoc& doc) { return !doc.m_arrMeasures.IsEmpty(); }

// Offers the provider's download page; true when the provider is there afterwards.
bool OfferProviderDownload() {
  const int answer = AfxMessageBox(
      u"You need to install Microsoft PivotTable Services for SQL Server.\n\nThis is a redistributable component, no "
      u"license is required.",
      MB_ICONWARNING | MB_OKCANCEL);
  if (answer == IDOK) {
    pelmaris::core::OpenWithDesktopOrSay(kProviderDownloadPage);
    pelmaris::core::WriteProfileInt(u"Download", u"pslite", 1);
    AfxMessageBox(u"IMPORTANT.\r\n\r\nYou must reinstall Pelmaris after the installation of the Microsoft PivotTable "
                  u"Services component.",
                  MB_ICONWARNING);
  }
  return IsOlapProviderInstalled();
}

}  // namespace

bool IsOlapProviderInstalled() {
  return pelmaris::core::Registry::Current().KeyExists(pelmaris::core::RegistryRoot::ClassesRoot, u"MSOLAP.2\\Clsid");
}

void OnBuildCube(CTarnwickDoc& doc, const ValidateBeforeBuild& validate) {
  if (doc.m_arrDimensions.GetSize() < 2 || !HasMeasure(doc)) {
    AfxMessageBox(u"A cube must contain at least 2 dimensions and 1 measure.", MB_OK);
    AfxThrowUserException();
  }
  if (!IsOlapProviderInstalled() && !OfferProviderDownload()) return;
  CWaitCursor wait;
  if (validate) validate();
  const CString folder = doc.CreateWorkFolder();
  GenerateCubeScript(doc, folder, 0, 0);
}
