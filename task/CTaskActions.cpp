/*
 * Saves and loads a task's action list: magic, version and count, then each action's type followed
 * by its fields. Loading checks the header first, then NewAction picks the class by type, so that
 * the matching SerializeFields reads the rest.
 */
#include "task/CTaskActions.h"

#include "platform/core/file.h"
#include "task/CCopyReportAction.h"
#include "task/CPublishFTPAction.h"
#include "task/CSendByEmailAction.h"

namespace {

CString FilePathOf(const CArchive& ar) { return ar.GetFile() ? ar.GetFile()->GetFilePath() : CString(); }

// Separate from Serialize, which is not const because loading fills the list; this way
// SaveTaskFile can take a const list.
void Store(CArchive& ar, const CTaskActions& actions) {
  ar << TASK_FILE_MAGIC << TASK_FILE_VERSION << static_cast<std::int32_t>(actions.GetSize());
  for (const auto& action : actions) {
    ar << action->type;
    action->SerializeFields(ar, TASK_FILE_VERSION);
  }
}

}  // namespace

std::unique_ptr<CTaskAction> CTaskActions::NewAction(std::int32_t type) {
  switch (type) {
    case TASK_ACTION_EMAIL: return std::make_unique<CSendByEmailAction>();
    case TASK_ACTION_FTP: return std::make_unique<CPublishFTPAction>();
    case TASK_ACTION_COPY: return std::make_unique<CCopyReportAction>();
    // A type without a class of its own becomes a plain action that keeps its number and reads
    // just target.
    default: return std::make_unique<CTaskAction>(type);
  }
}

void CTaskActions::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    Store(ar, *this);
    return;
  }
  std::uint32_t magic = 0;
  std::uint32_t version = 0;
  ar >> magic >> version;
  if (magic != TASK_FILE_MAGIC) {
    throw CException(u"This file is not a valid Pelmaris task file.\r\n\r\n" + FilePathOf(ar));
  }
  // Older versions pass, and the file's own version goes to SerializeFields below.
  if (version > TASK_FILE_VERSION) {
    throw CException(
        u"Sorry, this task file is not supported in this release. Please upgrade to the newest version of "
        u"Pelmaris.\r\n\r\n" +
        FilePathOf(ar));
  }
  std::int32_t count = 0;
  ar >> count;
  if (count < 0) throw CArchiveException(CArchiveException::badIndex, FilePathOf(ar));
  for (std::int32_t action_idx = 0; action_idx < count; ++action_idx) {
    std::int32_t type = 0;
    ar >> type;  // a huge count of a short file ends here with the end-of-file exception
    std::unique_ptr<CTaskAction> action = NewAction(type);
    action->SerializeFields(ar, version);
    Add(std::move(action));
  }
}

void SaveTaskFile(const CString& path, const CTaskActions& actions) {
  pelmaris::core::StoreArchiveFile(path, [&actions](CArchive& ar) { Store(ar, actions); }, 0600);
}

void LoadTaskFile(const CString& path, CTaskActions& actions) {
  CFile file(path, CFile::modeRead | CFile::shareDenyWrite);
  // Filled apart from actions, so an exception while reading leaves the caller's list as it was.
  CTaskActions loaded;
  if (file.GetLength() > 0) {
    CArchive ar(&file, CArchive::load);
    loaded.Serialize(ar);
  }
  // Reached once reading has succeeded. Taking index 0 each time moves ownership over and keeps
  // the order.
  actions.RemoveAll();
  while (!loaded.IsEmpty()) actions.Add(loaded.Release(0));
}
