#pragma once
// The ordered action list of one task, and the task file that holds it.
#include "platform/core/collections.h"
#include "task/CTaskAction.h"

inline constexpr std::uint32_t TASK_FILE_MAGIC = 0x3F8B349A;
inline constexpr std::uint32_t TASK_FILE_VERSION = 10;

class CTaskActions : public COwningArray<CTaskAction> {
 public:
  // The whole task file body. Loading throws CException with the user's message for a wrong
  // magic or a version above ours, CArchiveException for a damaged or cut-short file.
  void Serialize(CArchive& ar);

  // An action of the class the type calls for.
  static std::unique_ptr<CTaskAction> NewAction(std::int32_t type);
};

// Writes the list to path atomically (0600): a failed save leaves the old file whole.
void SaveTaskFile(const CString& path, const CTaskActions& actions);
// Reads path into actions, which change only when the whole file was read. A file of length 0
// is an empty task. Throws CFileException when it cannot be opened, else as Serialize.
void LoadTaskFile(const CString& path, CTaskActions& actions);
