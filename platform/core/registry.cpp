#include "platform/core/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>

#include "platform/core/file.h"
#include "platform/core/folders.h"

namespace pelmaris::core {
namespace {

// File layout (ASCII, one record per line, fields split by single blanks):
//   PELMARIS-REGISTRY 2
//   V <name> S <text>            REG_SZ (values before the first key belong to the root)
//   V <name> D <decimal>         REG_DWORD
//   V <name> B <hex bytes>       REG_BINARY
//   K <depth> <name>             a key under the last key one level up (depth 1: under the
//                                root); its values follow
//   END
// Keys appear parent before child in insertion order, so reading rebuilds the order; each key
// is written once, so the file grows with the tree, not with the depth times the tree. Names
// and texts escape "\", blank and every non-printable or non-ASCII unit (\s \\ \uXXXX), which
// keeps any UTF-16 text, lone surrogates included. END proves the file is complete.
// Version 1 files name every key by its full path ("K <name> <name> ...") and are still read.
constexpr std::string_view kHeader = "PELMARIS-REGISTRY 2";
constexpr std::string_view kHeaderVersion1 = "PELMARIS-REGISTRY 1";
constexpr std::string_view kHeaderPrefix = "PELMARIS-REGISTRY ";
constexpr std::string_view kTrailer = "END";
// The Windows registry's own limit: a deeper key is damage or an attack, not a setting, and
// refusing it keeps every walk over the tree within a bounded depth.
constexpr std::size_t kMaxKeyDepth = 512;

struct Node {
  CString name;
  std::vector<RegistryNamedValue> values;
  std::vector<std::unique_ptr<Node>> children;

  Node* FindChild(const CString& child_name) const {
    for (const auto& child : children) {
      if (child->name.CompareNoCase(child_name) == 0) return child.get();
    }
    return nullptr;
  }
  Node* GetOrAddChild(const CString& child_name) {
    if (Node* found = FindChild(child_name)) return found;
    children.push_back(std::make_unique<Node>());
    children.back()->name = child_name;
    return children.back().get();
  }
  const RegistryNamedValue* FindValue(const CString& value_name) const {
    for (const auto& value : values) {
      if (value.first.CompareNoCase(value_name) == 0) return &value;
    }
    return nullptr;
  }
  // Replaces a value of that name in place, else appends it.
  void PutValue(const CString& value_name, RegistryValue value) {
    if (auto* existing = const_cast<RegistryNamedValue*>(FindValue(value_name))) {
      existing->second = std::move(value);
    } else {
      values.emplace_back(value_name, std::move(value));
    }
  }
};

std::vector<CString> SplitKeyPath(const CString& path) {
  std::vector<CString> parts;
  std::u16string current;
  for (char16_t ch : path.Str()) {
    if (ch == u'\\') {
      if (!current.empty()) parts.emplace_back(current);
      current.clear();
    } else {
      current += ch;
    }
  }
  if (!current.empty()) parts.emplace_back(current);
  return parts;
}

const Node* FindNode(const Node& root, const CString& path) {
  const Node* node = &root;
  for (const CString& part : SplitKeyPath(path)) {
    node = node->FindChild(part);
    if (!node) return nullptr;
  }
  return node;
}

Node* FindNode(Node& root, const CString& path) {
  return const_cast<Node*>(FindNode(static_cast<const Node&>(root), path));
}

Node* CreateNode(Node& root, const CString& path) {
  const std::vector<CString> parts = SplitKeyPath(path);
  if (parts.size() > kMaxKeyDepth) {
    throw RegistryError(CString("The registry key is nested more than " + std::to_string(kMaxKeyDepth) +
                                " levels deep and is refused."));
  }
  Node* node = &root;
  for (const CString& part : parts) node = node->GetOrAddChild(part);
  return node;
}

// ---- text form ----

std::string Escape(const CString& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char16_t ch : text.Str()) {
    if (ch == u'\\') {
      out += "\\\\";
    } else if (ch == u' ') {
      out += "\\s";
    } else if (ch > 0x20 && ch < 0x7f) {
      out += static_cast<char>(ch);
    } else {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(ch >> shift) & 0xf];
    }
  }
  return out;
}

class FormatFault {
 public:
  explicit FormatFault(std::string reason) : reason(std::move(reason)) {}
  std::string reason;
};

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  throw FormatFault("bad hexadecimal digit");
}

CString Unescape(std::string_view field) {
  std::u16string out;
  for (size_t pos = 0; pos < field.size(); ++pos) {
    char ch = field[pos];
    if (ch != '\\') {
      if (static_cast<unsigned char>(ch) <= 0x20 || static_cast<unsigned char>(ch) >= 0x7f) {
        throw FormatFault("unexpected character in a name or text");
      }
      out += static_cast<char16_t>(ch);
      continue;
    }
    if (++pos >= field.size()) throw FormatFault("escape at the end of a field");
    switch (field[pos]) {
      case '\\': out += u'\\'; break;
      case 's': out += u' '; break;
      case 'u': {
        if (field.size() - pos - 1 < 4) throw FormatFault("short \\u escape");
        unsigned value = 0;
        for (int digit = 0; digit < 4; ++digit) value = value * 16 + HexDigit(field[++pos]);
        out += static_cast<char16_t>(value);
        break;
      }
      default: throw FormatFault("unknown escape");
    }
  }
  return CString(std::move(out));
}

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    size_t blank = line.find(' ', start);
    fields.push_back(line.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start));
    if (blank == std::string_view::npos) return fields;
    start = blank + 1;
  }
}

RegistryValue ParseValue(std::string_view type, std::string_view data) {
  if (type == "S") return RegistryValue::String(Unescape(data));
  if (type == "D") {
    if (data.empty() || data.size() > 10) throw FormatFault("bad number");
    uint64_t number = 0;
    for (char ch : data) {
      if (ch < '0' || ch > '9') throw FormatFault("bad number");
      number = number * 10 + (ch - '0');
    }
    if (number > 0xFFFFFFFFull) throw FormatFault("number out of range");
    return RegistryValue::DWord(static_cast<uint32_t>(number));
  }
  if (type == "B") {
    if (data.size() % 2 != 0) throw FormatFault("odd number of hexadecimal digits");
    std::vector<uint8_t> bytes;
    for (size_t pos = 0; pos < data.size(); pos += 2) {
      bytes.push_back(static_cast<uint8_t>(HexDigit(data[pos]) * 16 + HexDigit(data[pos + 1])));
    }
    return RegistryValue::Binary(std::move(bytes));
  }
  throw FormatFault("unknown value type");
}

FormatFault TooDeep() { return FormatFault("keys nested more than " + std::to_string(kMaxKeyDepth) + " levels deep"); }

// Reads the depth of a version 2 key record: 1 up to one more than the key before it.
std::size_t ParseDepth(std::string_view field, std::size_t open_depth) {
  if (field.empty() || field.size() > 4) throw FormatFault("bad key depth");
  std::size_t depth = 0;
  for (char ch : field) {
    if (ch < '0' || ch > '9') throw FormatFault("bad key depth");
    depth = depth * 10 + static_cast<std::size_t>(ch - '0');
  }
  if (depth > kMaxKeyDepth) throw TooDeep();
  if (depth < 1 || depth > open_depth + 1) throw FormatFault("a key without its parent");
  return depth;
}

CString KeyName(std::string_view field) {
  CString name = Unescape(field);
  if (name.IsEmpty()) throw FormatFault("empty key name");
  return name;
}

void ParseInto(Node& root, const std::string& content, const std::filesystem::path& file) {
  std::istringstream stream(content);
  std::string line;
  int line_number = 0;
  bool full_paths = false;        // version 1: each key record names the whole path
  std::vector<Node*> open_keys{&root};  // the last key read and its parents, the root first
  bool ended = false;
  auto damaged = [&](const std::string& reason) {
    return RegistryError(CString(std::string("The registry file ") + file.string() + " is damaged (line " +
                                 std::to_string(line_number) + ": " + reason +
                                 "). It was left as it is; repair or remove it."));
  };
  while (std::getline(stream, line)) {
    ++line_number;
    if (line_number == 1) {
      full_paths = line == kHeaderVersion1;
      if (line == kHeader || full_paths) continue;
      if (line.starts_with(kHeaderPrefix)) {
        throw RegistryError(CString("The registry file " + file.string() +
                                    " was written by another version of Pelmaris (" + line + ")."));
      }
      throw damaged("not a registry file");
    }
    if (ended) throw damaged("text after the end mark");
    if (line == kTrailer) {
      ended = true;
      continue;
    }
    try {
      std::vector<std::string_view> fields = SplitFields(line);
      if (fields[0] == "K" && full_paths) {
        if (fields.size() - 1 > kMaxKeyDepth) throw TooDeep();
        open_keys.resize(1);
        for (size_t idx = 1; idx < fields.size(); ++idx) open_keys.push_back(open_keys.back()->GetOrAddChild(KeyName(fields[idx])));
      } else if (fields[0] == "K" && fields.size() == 3) {
        open_keys.resize(ParseDepth(fields[1], open_keys.size() - 1));
        open_keys.push_back(open_keys.back()->GetOrAddChild(KeyName(fields[2])));
      } else if (fields[0] == "V" && fields.size() == 4) {
        open_keys.back()->PutValue(Unescape(fields[1]), ParseValue(fields[2], fields[3]));
      } else {
        throw FormatFault("unknown record");
      }
    } catch (const FormatFault& fault) {
      throw damaged(fault.reason);
    }
  }
  if (line_number == 0) throw damaged("empty file");
  if (!ended) throw damaged("the file ends early");
}

void WriteValue(std::string& out, const RegistryNamedValue& named) {
  static constexpr char kHex[] = "0123456789abcdef";
  const RegistryValue& value = named.second;
  out += "V " + Escape(named.first);
  switch (value.type) {
    case REG_DWORD:
      out += " D " + std::to_string(value.dword);
      break;
    case REG_BINARY:
      out += " B ";
      for (uint8_t byte : value.bytes) {
        out += kHex[byte >> 4];
        out += kHex[byte & 0xf];
      }
      break;
    default:
      out += " S " + Escape(value.text);
      break;
  }
  out += '\n';
}

void WriteNode(std::string& out, const Node& node, std::size_t depth) {
  out += "K " + std::to_string(depth) + ' ' + Escape(node.name) + '\n';
  for (const auto& value : node.values) WriteValue(out, value);
  for (const auto& child : node.children) WriteNode(out, *child, depth + 1);
}

std::string Serialize(const Node& root) {
  std::string out(kHeader);
  out += '\n';
  for (const auto& value : root.values) WriteValue(out, value);
  for (const auto& child : root.children) WriteNode(out, *child, 1);
  out += kTrailer;
  out += '\n';
  return out;
}

// ---- files ----

CString SystemText(const std::string& what, const std::filesystem::path& path, int error) {
  return CString(what + " " + path.string() + ": " + std::strerror(error));
}

// Reads the file into `root`; a missing file is an empty registry.
void LoadFile(const std::filesystem::path& file, Node& root) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return;
    throw RegistryError(SystemText("Cannot read the registry file", file, errno));
  }
  std::string content;
  char buffer[16384];
  while (true) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      int error = errno;
      ::close(fd);
      throw RegistryError(SystemText("Cannot read the registry file", file, error));
    }
    if (got == 0) break;
    content.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  ParseInto(root, content, file);
}

void MakeFolders(const std::filesystem::path& folder) {
  if (folder.empty() || std::filesystem::is_directory(folder)) return;
  MakeFolders(folder.parent_path());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    throw RegistryError(SystemText("Cannot create the registry folder", folder, errno));
  }
}

class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw RegistryError(SystemText("Cannot open the registry lock", path, errno));
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd_);
      throw RegistryError(SystemText("Cannot lock the registry", path, error));
    }
  }
  ~FileLock() { ::close(fd_); }  // closing releases the lock
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

// Writes next to the file and renames over it, so a reader sees the old or the new content.
void ReplaceFile(const std::filesystem::path& file, const std::string& content) {
  static std::atomic<unsigned> counter{0};
  std::filesystem::path temp = file;
  temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw RegistryError(SystemText("Cannot write the registry file", temp, errno));
  try {
    if (::fchmod(fd, 0600) != 0) throw RegistryError(SystemText("Cannot protect the registry file", temp, errno));
    if (!WriteAll(fd, content)) throw RegistryError(SystemText("Cannot write the registry file", temp, errno));
    if (::fsync(fd) != 0) throw RegistryError(SystemText("Cannot write the registry file", temp, errno));
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  ::close(fd);
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    int error = errno;
    ::unlink(temp.c_str());
    throw RegistryError(SystemText("Cannot replace the registry file", file, error));
  }
}

// ---- HKEY_CLASSES_ROOT ----

std::mutex& ClassesRootMutex() {
  static std::mutex mutex;
  return mutex;
}

Node& ClassesRoot() {
  static Node root;
  return root;
}

}  // namespace

std::optional<RegistryRoot> ParseRegistryRoot(const CString& name) {
  static const struct {
    const char16_t* short_name;
    const char16_t* long_name;
    RegistryRoot root;
  } kRoots[] = {
      {u"HKCU", u"HKEY_CURRENT_USER", RegistryRoot::CurrentUser},
      {u"HKLM", u"HKEY_LOCAL_MACHINE", RegistryRoot::LocalMachine},
      {u"HKCR", u"HKEY_CLASSES_ROOT", RegistryRoot::ClassesRoot},
  };
  for (const auto& entry : kRoots) {
    if (name.CompareNoCase(entry.short_name) == 0 || name.CompareNoCase(entry.long_name) == 0) return entry.root;
  }
  return std::nullopt;
}

RegistryValue RegistryValue::String(CString text) {
  RegistryValue value;
  value.type = REG_SZ;
  value.text = std::move(text);
  return value;
}

RegistryValue RegistryValue::DWord(uint32_t number) {
  RegistryValue value;
  value.type = REG_DWORD;
  value.dword = number;
  return value;
}

RegistryValue RegistryValue::Binary(std::vector<uint8_t> bytes) {
  RegistryValue value;
  value.type = REG_BINARY;
  value.bytes = std::move(bytes);
  return value;
}

// Nothing is cached between calls: every read parses the file afresh, so a change another
// program made is always seen (the files are small).
struct Registry::Store {
  std::filesystem::path user_file;     // empty: the default, looked up at each call
  std::filesystem::path machine_file;  // likewise
  std::mutex mutex;                    // one writer per process at a time

  std::filesystem::path UserFile() const { return user_file.empty() ? DefaultUserFile() : user_file; }
  std::filesystem::path MachineFile() const { return machine_file.empty() ? DefaultMachineFile() : machine_file; }

  // Calls `read` with the root's tree.
  void Read(RegistryRoot root, const std::function<void(const Node&)>& read) const {
    if (root == RegistryRoot::ClassesRoot) {
      std::lock_guard lock(ClassesRootMutex());
      read(ClassesRoot());
      return;
    }
    Node tree;
    LoadFile(root == RegistryRoot::CurrentUser ? UserFile() : MachineFile(), tree);
    read(tree);
  }

  // Read-modify-write of the user file under the lock; `change` returns whether it changed
  // anything (nothing is written otherwise).
  bool Modify(const std::function<bool(Node&)>& change) {
    std::lock_guard guard(mutex);
    std::filesystem::path file = UserFile();
    MakeFolders(file.parent_path());
    std::filesystem::path lock_path = file;
    lock_path += ".lock";
    FileLock lock(lock_path);
    Node tree;
    LoadFile(file, tree);
    if (!change(tree)) return false;
    ReplaceFile(file, Serialize(tree));
    return true;
  }
};

std::filesystem::path Registry::DefaultUserFile() {
  return std::filesystem::path(GetUserConfigFolder().ToUtf8()) / "pelmaris" / "registry";
}

std::filesystem::path Registry::DefaultMachineFile() { return "/etc/pelmaris/registry"; }

Registry::Registry(std::filesystem::path user_file, std::filesystem::path machine_file)
    : store_(std::make_unique<Store>()) {
  store_->user_file = std::move(user_file);
  store_->machine_file = std::move(machine_file);
}

Registry::~Registry() = default;

Registry& Registry::Current() {
  static Registry registry({}, {});
  return registry;
}

bool Registry::KeyExists(RegistryRoot root, const CString& key) const {
  bool exists = false;
  store_->Read(root, [&](const Node& tree) { exists = FindNode(tree, key) != nullptr; });
  return exists;
}

std::optional<RegistryValue> Registry::QueryValue(RegistryRoot root, const CString& key, const CString& name) const {
  std::optional<RegistryValue> result;
  store_->Read(root, [&](const Node& tree) {
    const Node* node = FindNode(tree, key);
    if (!node) return;
    if (const RegistryNamedValue* value = node->FindValue(name)) result = value->second;
  });
  return result;
}

std::vector<CString> Registry::EnumKeys(RegistryRoot root, const CString& key) const {
  std::vector<CString> names;
  store_->Read(root, [&](const Node& tree) {
    const Node* node = FindNode(tree, key);
    if (!node) return;
    for (const auto& child : node->children) names.push_back(child->name);
  });
  return names;
}

std::vector<RegistryNamedValue> Registry::EnumValues(RegistryRoot root, const CString& key) const {
  std::vector<RegistryNamedValue> values;
  store_->Read(root, [&](const Node& tree) {
    if (const Node* node = FindNode(tree, key)) values = node->values;
  });
  return values;
}

void Registry::CreateKey(const CString& key) {
  store_->Modify([&](Node& tree) {
    if (FindNode(tree, key)) return false;
    CreateNode(tree, key);
    return true;
  });
}

void Registry::SetValue(const CString& key, const CString& name, const RegistryValue& value) {
  store_->Modify([&](Node& tree) {
    CreateNode(tree, key)->PutValue(name, value);
    return true;
  });
}

bool Registry::DeleteValue(const CString& key, const CString& name) {
  return store_->Modify([&](Node& tree) {
    Node* node = FindNode(tree, key);
    if (!node) return false;
    auto& values = node->values;
    for (auto it = values.begin(); it != values.end(); ++it) {
      if (it->first.CompareNoCase(name) == 0) {
        values.erase(it);
        return true;
      }
    }
    return false;
  });
}

bool Registry::DeleteKey(const CString& key) {
  std::vector<CString> parts = SplitKeyPath(key);
  if (parts.empty()) return false;  // the root itself stays
  CString leaf = parts.back();
  parts.pop_back();
  return store_->Modify([&](Node& tree) {
    Node* parent = &tree;
    for (const CString& part : parts) {
      parent = parent->FindChild(part);
      if (!parent) return false;
    }
    auto& children = parent->children;
    for (auto it = children.begin(); it != children.end(); ++it) {
      if ((*it)->name.CompareNoCase(leaf) == 0) {
        children.erase(it);
        return true;
      }
    }
    return false;
  });
}

void RegisterClassesRootValue(const CString& key, const CString& name, const RegistryValue& value) {
  std::lock_guard lock(ClassesRootMutex());
  CreateNode(ClassesRoot(), key)->PutValue(name, value);
}

void RegisterClassesRootKey(const CString& key) {
  std::lock_guard lock(ClassesRootMutex());
  CreateNode(ClassesRoot(), key);
}

}  // namespace pelmaris::core
