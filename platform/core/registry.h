#pragma once
// The emulated registry. HKEY_CURRENT_USER lives in one per-user file, HKEY_LOCAL_MACHINE is
// read from a system file when one exists, HKEY_CLASSES_ROOT answers from what this
// installation registered at run time (RegisterClassesRootValue). Key and value names ignore
// case like the Windows registry; keys and values keep their insertion order. Paths use "\"
// between key names, with no leading or trailing separator ("" is the root itself).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/exceptions.h"

namespace pelmaris::core {

// Value types, with the Windows numbers.
constexpr uint32_t REG_NONE = 0;
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine };

// "HKCU", "HKEY_CURRENT_USER", "HKLM", "HKEY_LOCAL_MACHINE", "HKCR", "HKEY_CLASSES_ROOT"
// (any case); nullopt for anything else.
std::optional<RegistryRoot> ParseRegistryRoot(const CString& name);

struct RegistryValue {
  uint32_t type = REG_NONE;
  CString text;                 // REG_SZ
  uint32_t dword = 0;           // REG_DWORD
  std::vector<uint8_t> bytes;   // REG_BINARY

  static RegistryValue String(CString text);
  static RegistryValue DWord(uint32_t value);
  static RegistryValue Binary(std::vector<uint8_t> bytes);
  friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

using RegistryNamedValue = std::pair<CString, RegistryValue>;

// A damaged, unreadable or unwritable registry file. The file is never replaced by less
// content because of this error: it stays as it was for the user to repair or remove.
class RegistryError : public CException {
 public:
  explicit RegistryError(CString message) : CException(std::move(message)) {}
};

class Registry {
 public:
  // The per-user file ($XDG_CONFIG_HOME/pelmaris/registry, ~/.config when unset) and the
  // system file (/etc/pelmaris/registry).
  static std::filesystem::path DefaultUserFile();
  static std::filesystem::path DefaultMachineFile();

  Registry(std::filesystem::path user_file, std::filesystem::path machine_file);
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // The process-wide registry on the default files (paths taken at first use).
  static Registry& Current();

  // Reads. A key that does not exist answers false / nullopt / empty lists.
  bool KeyExists(RegistryRoot root, const CString& key) const;
  std::optional<RegistryValue> QueryValue(RegistryRoot root, const CString& key, const CString& name) const;
  std::vector<CString> EnumKeys(RegistryRoot root, const CString& key) const;
  std::vector<RegistryNamedValue> EnumValues(RegistryRoot root, const CString& key) const;

  // Writes go to HKEY_CURRENT_USER only (the other roots are read-only here) and are atomic:
  // another process writing at the same time keeps its changes. Missing parent keys are
  // created. Delete* return false when there was nothing to delete.
  void CreateKey(const CString& key);
  void SetValue(const CString& key, const CString& name, const RegistryValue& value);
  bool DeleteValue(const CString& key, const CString& name);
  bool DeleteKey(const CString& key);  // with all its subkeys

 private:
  struct Store;
  std::unique_ptr<Store> store_;
};

// Registers a value under HKEY_CLASSES_ROOT for this process (a provider, a driver, a
// stand-in program); an empty name is the key's default value. Missing keys are created.
void RegisterClassesRootValue(const CString& key, const CString& name, const RegistryValue& value);
void RegisterClassesRootKey(const CString& key);

}  // namespace pelmaris::core
