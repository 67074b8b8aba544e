#include "platform/core/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/core/temp_folders.h"
#include "platform/core/text_codec.h"

namespace pelmaris::core {
namespace {

struct ErrnoCode {
  int errno_value;
  int code;
};

constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, ERROR_PATH_NOT_FOUND}, {ENOTDIR, ERROR_PATH_NOT_FOUND}, {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},   {EEXIST, ERROR_ALREADY_EXISTS},  {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},      {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {EROFS, 19},                    {ENOMEM, 8},                     {EINVAL, 87},
    {EBUSY, 170},                   {EMFILE, 4},                     {EIO, 1117},
    {ELOOP, 1921},
};

struct CodeText {
  int code;
  const char* text;
};

// The texts Windows users know for the codes this system produces or is handed.
constexpr CodeText kCodeTexts[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {14, "Not enough memory resources are available to complete this operation."},
    {19, "The media is write protected."},
    {32, "The process cannot access the file because it is being used by another process."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {112, "There is not enough space on the disk."},
    {161, "The specified path is invalid."},
    {170, "The requested resource is in use."},
    {183, "Cannot create a file when that file already exists."},
    {206, "The filename or extension is too long."},
    {267, "The directory name is invalid."},
    {1117, "The request could not be performed because of an I/O device error."},
    {1223, "The operation was canceled by the user."},
    {1921, "The name of the file cannot be resolved by the system."},
};

// errno values stay below this, so the range above the base is theirs alone.
constexpr int kErrnoLimit = 4096;

std::string WithoutTrailingSlash(std::string folder) {
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  return folder;
}

// Non-ASCII bytes as \xNN, so that the message shows the name as it is.
std::string EscapedBytes(std::string_view bytes) {
  std::string text;
  for (const unsigned char byte : bytes) {
    if (byte < 0x80) {
      text += static_cast<char>(byte);
      continue;
    }
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02x", byte);
    text += hex;
  }
  return text;
}

void TellRefusedOnce(const char* variable, std::string_view value, const char* fallback_below_home) {
  static std::mutex mutex;
  static std::set<std::string> told;
  const std::lock_guard lock(mutex);
  if (!told.insert(variable).second) return;
  std::fprintf(stderr, "The folder in %s (%s) is not named in UTF-8, which the programs cannot keep; they use ~/%s instead.\n",
               variable, EscapedBytes(value).c_str(), fallback_below_home);
}

CString FolderFromEnvironment(const char* variable, const char* fallback_below_home) {
  const char* value = std::getenv(variable);
  // A name that is not UTF-8 would come back from the programs' UTF-16 text as another name,
  // and they would make and use a twin of the folder beside it: such a setting is refused.
  if (value && !IsValidUtf8(value)) {
    TellRefusedOnce(variable, value, fallback_below_home);
    value = nullptr;
  }
  // Only an absolute setting counts; anything else means the default.
  if (value && value[0] == '/') {
    std::string folder = WithoutTrailingSlash(value);
    return CString(folder.empty() ? std::string("/") : folder);
  }
  return GetHomeFolder() + u"/" + CString(fallback_below_home);
}

// The documents folder the desktop's user-dirs.dirs names (XDG_DOCUMENTS_DIR="$HOME/Dokumente"),
// as the desktop's own tools read it; empty when it names none.
std::string UserDirsDocumentsFolder() {
  std::ifstream file((GetUserConfigFolder() + u"/user-dirs.dirs").ToUtf8());
  const std::string key = "XDG_DOCUMENTS_DIR=\"";
  for (std::string line; std::getline(file, line);) {
    if (!line.starts_with(key) || !line.ends_with('"')) continue;
    std::string folder = line.substr(key.size(), line.size() - key.size() - 1);
    if (folder.starts_with("$HOME")) folder = GetHomeFolder().ToUtf8() + folder.substr(5);
    if (!folder.starts_with('/')) return {};
    return WithoutTrailingSlash(folder);
  }
  return {};
}

bool IsFolder(const std::string& path) {
  std::error_code error;
  return !path.empty() && std::filesystem::is_directory(path, error);
}

// A failure shows later, where the caller uses the folder, with the path in its message.
CString EnsureFolder(CString folder) {
  CreateDirectoryRecursive(folder);
  return folder;
}

int StatusAt(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno == ENOENT ? -1 : ErrorCodeFromErrno(errno);
  return S_ISDIR(info.st_mode) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
}

}  // namespace

int ErrorCodeFromErrno(int errno_value) {
  for (const ErrnoCode& entry : kErrnoCodes) {
    if (entry.errno_value == errno_value) return entry.code;
  }
  return kErrnoCodeBase + errno_value;
}

CString FormatSystemMessage(int64_t code) {
  int low = static_cast<int>(code & 0xFFFF);
  for (const CodeText& entry : kCodeTexts) {
    if (entry.code == low) return CString(entry.text);
  }
  if (low > kErrnoCodeBase && low < kErrnoCodeBase + kErrnoLimit) {
    return CString(std::string(std::strerror(low - kErrnoCodeBase))).Left(512);
  }
  return {};
}

CString GetHomeFolder() {
  const char* home = std::getenv("HOME");
  return CString(WithoutTrailingSlash(home ? home : ""));
}

CString GetUserConfigFolder() { return FolderFromEnvironment("XDG_CONFIG_HOME", ".config"); }

CString GetDocumentsFolder() {
  const std::string named = UserDirsDocumentsFolder();
  if (IsFolder(named)) return CString(named);
  const CString documents = GetHomeFolder() + u"/Documents";
  return IsFolder(documents.ToUtf8()) ? documents : GetHomeFolder();
}

CString GetLocalAppDataFolder() { return EnsureFolder(FolderFromEnvironment("XDG_DATA_HOME", ".local/share")); }

CString GetCommonAppDataFolder() { return GetLocalAppDataFolder(); }

CString GetProductFolder() { return EnsureFolder(GetLocalAppDataFolder() + u"/Pelmaris"); }

int CreateDirectoryRecursive(const CString& path) {
  std::string target = path.ToUtf8();
  if (target.empty() || target[0] != '/') return ERROR_BAD_PATHNAME;
  while (target.size() > 1 && target.back() == '/') target.pop_back();
  int status = StatusAt(target);
  if (status != -1) return status;
  // A folder made directly in the programs' temporary folder records its owner (temp_folders.h).
  const std::string temp_folder = (FolderFromEnvironment("XDG_DATA_HOME", ".local/share") + u"/Pelmaris/Temp").ToUtf8();
  // Make each missing folder from the top down; only the ones made here get our mode.
  for (size_t slash = target.find('/', 1);; slash = target.find('/', slash + 1)) {
    std::string part = target.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) == 0) {
      RecordTempFolderOwner(part, temp_folder);
    } else if (errno != EEXIST) {
      return ErrorCodeFromErrno(errno);
    }
    if (slash == std::string::npos) break;
  }
  status = StatusAt(target);
  // Another process may have made it meanwhile: it exists as asked, so that is success.
  return status == ERROR_ALREADY_EXISTS ? ERROR_SUCCESS : status == -1 ? ERROR_PATH_NOT_FOUND : status;
}

bool IsCreatedFolderResult(int result) {
  return result == ERROR_SUCCESS || result == ERROR_ALREADY_EXISTS || result == ERROR_FILE_EXISTS;
}

bool DeleteDirectoryRecursive(const CString& path) {
  std::string target = path.ToUtf8();
  if (target.empty()) return false;
  std::error_code error;
  std::filesystem::remove_all(target, error);
  return !std::filesystem::exists(std::filesystem::symlink_status(target, error));
}

// Programs that never call srand would all draw the same temporary names in the shared temp
// folder; a seed per process at start-up keeps them apart, and a program's own srand still wins.
[[maybe_unused]] const bool kRandomSeeded = [] {
  std::srand(static_cast<unsigned>(std::time(nullptr)) ^ (static_cast<unsigned>(getpid()) << 16));
  return true;
}();

CString RandomCapitals(int count) {
  CString text;
  for (int idx = 0; idx < count; ++idx) text += static_cast<char16_t>(std::rand() % 26 + 'A');
  return text;
}

}  // namespace pelmaris::core
