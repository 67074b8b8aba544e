/*
 * Saves an item's style properties to a file and loads them into another item. Both directions go
 * through SerializeProperties, and the mode of the archive decides whether it stores or loads.
 * ApplyStyle gets the path from a map of command ids and loads the file twice, first into a
 * throwaway item and then into the real one.
 */
#include "dashboard/engine/Styles.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "dashboard/engine/FileDependency.h"
#include "dashboard/engine/ReportIds.h"
#include "dashboard/engine/SharedHelpers.h"
#include "dashboard/resources/DashboardStrings.h"
#include "platform/core/file.h"
#include "platform/core/ui_services.h"

namespace {

void LoadInto(CPropertyArray& item, const std::vector<std::uint8_t>& bytes) {
  CMemFile file(bytes);
  CArchive ar(&file, CArchive::load, 4096);
  item.SerializeProperties(ar, true);
}

bool WriteStyleFile(CPropertyArray& item, const CString& path) {
  try {
    CFile file(path, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
    CArchive ar(&file, CArchive::store, 4096);
    item.SerializeProperties(ar, true);
    // Closing writes out what the archive still buffers, so it happens inside the try: a failure
    // here shows its message and returns false instead of passing as a save.
    ar.Close();
    return true;
  } catch (const CException& error) {
    AfxMessageBox(error.GetErrorMessage());
    return false;
  }
}

}  // namespace

CString GetStyleFolderFor(const CPropertyArray& item) {
  const CString folder = GetStylesFolder() + u"/" + LoadDashboardString(static_cast<unsigned>(item.GetInt(IDS_REPORT_TYPE)));
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(folder.ToUtf8()), error);
  return folder;
}

bool IsValidStyleName(const CString& name) { return name.IsEmpty() || IsPlainFileName(name); }

CString StyleFilePath(const CString& folder, const CString& name) { return folder + u"/" + name + kStyleEnding; }

bool SaveStyle(CPropertyArray& item, const CString& folder, const CString& name) {
  if (!IsValidStyleName(name)) {
    AfxMessageBox(kInvalidStyleNameMessage);
    return false;
  }
  return WriteStyleFile(item, StyleFilePath(folder, name));
}

bool ApplyStyle(CPropertyArray& item, int commandId, const CMapStringToString& styleCommandMap) {
  // The map's keys are command ids as decimal text, so id 1203 is looked up as "1203".
  CString key;
  key.Format(u"%d", commandId);
  CString path;
  if (!styleCommandMap.Lookup(key, path)) {
    AfxMessageBox(u"could not find this style file", MB_OK);
    return false;
  }
  std::ifstream in(path.ToUtf8(), std::ios::binary);
  if (!in) return false;
  // Both loads below work from this one copy, so the bytes that pass the trial load are the very
  // ones the item receives, even if the file changes meanwhile.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  try {
    CPropertyArray scratch;  // reads the whole file first: a damaged style changes nothing
    LoadInto(scratch, bytes);
  } catch (const CException&) {
    AfxMessageBox(u"This style file is damaged:\r\n" + path);
    return false;
  }
  LoadInto(item, bytes);
  item.RefreshProperties();
  return true;
}
