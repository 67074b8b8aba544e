#include "platform/olap/cube_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/olap/cube_storage.h"
#include "platform/olap/olap_text.h"

namespace pelmaris::olap {

namespace {

constexpr char kMagic[8] = {'P', 'E', 'L', 'M', 'C', 'U', 'B', 'E'};
constexpr std::size_t kHeaderSize = 64;
constexpr std::size_t kSectionEntrySize = 32;
// No real cube has more: 2 fixed sections, 2 per dimension, 1 per measure.
constexpr std::uint32_t kMaxSections = 1u << 16;
// Upper bounds that keep a forged count from turning into a huge allocation.
constexpr std::uint32_t kMaxLevels = 1u << 12;
constexpr std::uint32_t kMaxProperties = 1u << 12;
// Text the schema may copy out of the string pool: a forged schema can name one long string
// thousands of times, while a real cube copies about the text it holds.
constexpr std::size_t kCopiedUnitsPerFileByte = 4;
constexpr std::size_t kCopiedUnitsAnyFile = std::size_t{1} << 22;

enum SectionKind : std::uint32_t {
  kStrings = 1, kSchema = 2, kMembers = 3, kMemberColumn = 4, kMeasureColumn = 5
};

// ---- writing ----

class ByteBuffer {
 public:
  template <class T>
  void Put(T value) {
    const auto* bytes = reinterpret_cast<const std::byte*>(&value);
    data_.insert(data_.end(), bytes, bytes + sizeof(T));
  }
  void PutBytes(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::byte*>(data);
    data_.insert(data_.end(), bytes, bytes + size);
  }
  const std::vector<std::byte>& Bytes() const { return data_; }

 private:
  std::vector<std::byte> data_;
};

class StringPool {
 public:
  std::uint32_t Add(const std::u16string& text) {
    auto [it, inserted] = ids_.try_emplace(text, static_cast<std::uint32_t>(texts_.size()));
    if (inserted) texts_.push_back(&it->first);
    return it->second;
  }
  ByteBuffer Serialize() const {
    ByteBuffer out;
    out.Put<std::uint32_t>(static_cast<std::uint32_t>(texts_.size()));
    std::uint64_t units = 0;
    for (const auto* text : texts_) units += text->size();
    if (units > 0xFFFFFFFFu) throw CubeError("The cube holds too much text for one file.");
    out.Put<std::uint32_t>(static_cast<std::uint32_t>(units));
    std::uint32_t offset = 0;
    out.Put<std::uint32_t>(0);
    for (const auto* text : texts_) {
      offset += static_cast<std::uint32_t>(text->size());
      out.Put<std::uint32_t>(offset);
    }
    for (const auto* text : texts_) out.PutBytes(text->data(), text->size() * sizeof(char16_t));
    return out;
  }

 private:
  std::map<std::u16string, std::uint32_t> ids_;
  std::vector<const std::u16string*> texts_;
};

ByteBuffer SerializeSchema(const CubeContent& content, StringPool& pool) {
  ByteBuffer out;
  out.Put<std::uint32_t>(pool.Add(content.name));
  std::uint64_t fact_count = content.member_columns.empty()
                                 ? (content.measure_columns.empty() ? 0 : content.measure_columns[0].size())
                                 : content.member_columns[0].size();
  out.Put<std::uint64_t>(fact_count);
  out.Put<std::uint32_t>(static_cast<std::uint32_t>(content.dimensions.size()));
  for (const auto& dim : content.dimensions) {
    out.Put<std::uint32_t>(pool.Add(dim.name));
    out.Put<std::uint8_t>(static_cast<std::uint8_t>(dim.type));
    out.Put<std::uint8_t>(dim.siblings_same_name);
    out.Put<std::uint8_t>(dim.has_all_level);
    out.Put<std::uint8_t>(0);
    out.Put<std::uint32_t>(static_cast<std::uint32_t>(dim.levels.size()));
    for (const auto& level : dim.levels) {
      out.Put<std::uint32_t>(pool.Add(level.name));
      out.Put<std::uint8_t>(static_cast<std::uint8_t>(level.type));
      out.Put<std::uint8_t>(level.hide_blank_names);
      out.Put<std::uint16_t>(0);
      out.Put<std::uint32_t>(static_cast<std::uint32_t>(level.property_names.size()));
      for (const auto& property : level.property_names) out.Put<std::uint32_t>(pool.Add(property));
    }
  }
  out.Put<std::uint32_t>(static_cast<std::uint32_t>(content.measures.size()));
  for (const auto& measure : content.measures) {
    out.Put<std::uint32_t>(pool.Add(measure.name));
    out.Put<std::uint8_t>(static_cast<std::uint8_t>(measure.function));
    out.Put<std::uint8_t>(static_cast<std::uint8_t>(measure.type));
    out.Put<std::uint8_t>(measure.hidden);
    out.Put<std::uint8_t>(0);
    out.Put<std::uint32_t>(pool.Add(measure.format_string));
  }
  out.Put<std::uint32_t>(static_cast<std::uint32_t>(content.calculated_members.size()));
  for (const auto& calc : content.calculated_members) {
    for (const auto* text : {&calc.parent_path, &calc.name, &calc.expression, &calc.format_string, &calc.command}) {
      out.Put<std::uint32_t>(pool.Add(*text));
    }
  }
  return out;
}

ByteBuffer SerializeMembers(const CubeContent::DimensionContent& dim, StringPool& pool) {
  ByteBuffer out;
  std::uint64_t value_count = 0;
  for (const auto& member : dim.members) value_count += member.properties.size();
  if (dim.members.size() >= kNoMember || value_count >= 0xFFFFFFFFu) {
    throw CubeError("Dimension " + ToUtf8(dim.name) + " has too many members for one cube file.");
  }
  out.Put<std::uint32_t>(static_cast<std::uint32_t>(dim.members.size()));
  out.Put<std::uint32_t>(static_cast<std::uint32_t>(value_count));
  for (const auto& member : dim.members) out.Put<std::uint32_t>(pool.Add(member.name));
  for (const auto& member : dim.members) out.Put<std::uint32_t>(pool.Add(member.key));
  for (const auto& member : dim.members) out.Put<std::uint32_t>(member.parent);
  for (const auto& member : dim.members) out.Put<std::uint32_t>(member.level);
  for (const auto& member : dim.members) out.Put<std::uint32_t>(member.level_position);
  for (const auto& member : dim.members) out.Put<std::uint32_t>(member.subtree_end);
  std::uint32_t start = 0;
  out.Put<std::uint32_t>(0);
  for (const auto& member : dim.members) {
    start += static_cast<std::uint32_t>(member.properties.size());
    out.Put<std::uint32_t>(start);
  }
  for (const auto& member : dim.members) {
    for (const auto& value : member.properties) out.Put<std::uint32_t>(pool.Add(value));
  }
  return out;
}

std::size_t AlignUp(std::size_t value) { return (value + 7) & ~std::size_t{7}; }

// Owns the temporary file until it is renamed; removes it on every early exit.
class TempFile {
 public:
  explicit TempFile(const std::filesystem::path& target) {
    // A fresh name, created exclusively: never a file or link that was there before.
    static std::atomic<unsigned> counter{0};
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
      path_ = target;
      path_ += ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
      fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd >= 0) file_ = ::fdopen(fd, "wb");
    if (!file_) {
      CubeError error("Cannot create the cube file " + path_.string() + ": " + std::strerror(errno) + ".");
      if (fd >= 0) {
        ::close(fd);
        std::filesystem::remove(path_, ignored_);
      }
      throw error;
    }
  }
  ~TempFile() {
    if (file_) std::fclose(file_);
    if (!committed_) std::filesystem::remove(path_, ignored_);
  }
  void Write(const void* data, std::size_t size) {
    if (size != 0 && std::fwrite(data, 1, size, file_) != size) Fail();
  }
  void Pad(std::size_t count) {
    static const std::byte zeros[8] = {};
    Write(zeros, count);
  }
  // Everything written reaches the disk; the file keeps its temporary name.
  const std::filesystem::path& Close() {
    if (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0) Fail();
    int closed = std::fclose(file_);
    file_ = nullptr;
    if (closed != 0) Fail();
    return path_;
  }
  void Commit(const std::filesystem::path& target) {
    if (file_) Close();
    std::error_code error;
    std::filesystem::rename(path_, target, error);
    if (error) throw CubeError("Cannot replace the cube file " + target.string() + ": " + error.message() + ".");
    committed_ = true;
  }

 private:
  [[noreturn]] void Fail() {
    throw CubeError("Cannot write the cube file " + path_.string() + ": " + std::strerror(errno) + ".");
  }
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  bool committed_ = false;
  std::error_code ignored_;
};

// ---- reading ----

[[noreturn]] void Damaged(const std::filesystem::path& path, const std::string& what) {
  throw CubeError("The cube file " + path.string() + " is damaged (" + what + ").");
}

// Bounds-checked reads over one section.
class Cursor {
 public:
  Cursor(const std::byte* data, std::size_t size, const std::filesystem::path& path, const char* section)
      : data_(data), size_(size), path_(&path), section_(section) {}
  template <class T>
  T Get() {
    Need(sizeof(T));
    T value;
    std::memcpy(&value, data_ + pos_, sizeof(T));
    pos_ += sizeof(T);
    return value;
  }
  // An aligned array of `count` values in place; never past the end of the section.
  template <class T>
  const T* Array(std::uint64_t count) {
    if (count > (size_ - pos_) / sizeof(T)) Damaged(*path_, std::string("truncated ") + section_);
    const T* values = reinterpret_cast<const T*>(data_ + pos_);
    pos_ += count * sizeof(T);
    return values;
  }

 private:
  void Need(std::size_t bytes) {
    if (bytes > size_ - pos_) Damaged(*path_, std::string("truncated ") + section_);
  }
  const std::byte* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  const std::filesystem::path* path_;
  const char* section_;
};

struct SectionIn {
  std::uint32_t kind;
  const std::byte* data;
  std::size_t size;
  std::uint64_t checksum;
};

std::shared_ptr<MappedFile> MapFile(const std::filesystem::path& path) {
  auto file = MapReadOnly(path, "cube file");
  if (file->size < kHeaderSize) throw CubeError("The cube file " + path.string() + " is truncated or not a cube file.");
  return file;
}

std::vector<SectionIn> ReadSectionTable(const MappedFile& file, const std::filesystem::path& path) {
  Cursor header(file.data, kHeaderSize, path, "header");
  char magic[8];
  for (char& ch : magic) ch = header.Get<char>();
  if (std::memcmp(magic, kMagic, sizeof magic) != 0) throw CubeError("The file " + path.string() + " is not a cube file.");
  auto version = header.Get<std::uint32_t>();
  if (version > kCubeFileVersion) {
    throw CubeError("The cube file " + path.string() + " was written by a newer version (format " + std::to_string(version) +
                    "); this program reads format " + std::to_string(kCubeFileVersion) + ".");
  }
  if (version == 0) Damaged(path, "format 0");
  auto section_count = header.Get<std::uint32_t>();
  auto file_size = header.Get<std::uint64_t>();
  auto table_checksum = header.Get<std::uint64_t>();
  if (file_size > file.size) throw CubeError("The cube file " + path.string() + " is truncated.");
  if (file_size != file.size) Damaged(path, "file size");
  if (section_count > kMaxSections || section_count > (file.size - kHeaderSize) / kSectionEntrySize) {
    Damaged(path, "section count");
  }
  std::size_t table_size = section_count * kSectionEntrySize;
  if (CubeChecksum(file.data + kHeaderSize, table_size) != table_checksum) Damaged(path, "checksum of the section table");
  Cursor table(file.data + kHeaderSize, table_size, path, "section table");
  std::vector<SectionIn> sections;
  for (std::uint32_t index = 0; index < section_count; ++index) {
    SectionIn section{};
    section.kind = table.Get<std::uint32_t>();
    table.Get<std::uint32_t>();
    auto offset = table.Get<std::uint64_t>();
    auto size = table.Get<std::uint64_t>();
    section.checksum = table.Get<std::uint64_t>();
    if (offset % 8 != 0 || offset > file.size || size > file.size - offset) Damaged(path, "section bounds");
    section.data = file.data + offset;
    section.size = static_cast<std::size_t>(size);
    sections.push_back(section);
  }
  return sections;
}

template <class E>
E CheckedEnum(std::uint8_t raw, E last, const std::filesystem::path& path, const char* what) {
  if (raw > static_cast<std::uint8_t>(last)) Damaged(path, what);
  return static_cast<E>(raw);
}

}  // namespace

MappedFile::~MappedFile() {
  if (data) ::munmap(const_cast<std::byte*>(data), size);
}

std::shared_ptr<MappedFile> MapReadOnly(const std::filesystem::path& path, const char* what) {
  auto fail = [&](const char* verb) {
    return CubeError(std::string("Cannot ") + verb + " the " + what + " " + path.string() + ": " + std::strerror(errno) + ".");
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw fail("open");
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    CubeError error = fail("open");
    ::close(fd);
    throw error;
  }
  auto file = std::make_shared<MappedFile>();
  file->size = static_cast<std::size_t>(info.st_size);
  if (file->size == 0) {
    ::close(fd);
    return file;
  }
  void* mapped = ::mmap(nullptr, file->size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) {
    CubeError error = fail("map");
    ::close(fd);
    throw error;
  }
  ::close(fd);
  file->data = static_cast<const std::byte*>(mapped);
  return file;
}

std::uint64_t CubeChecksum(const void* data, std::size_t size) {
  // Word-at-a-time multiply-xor: fast enough to check a fact column as it is first scanned.
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ size;
  std::size_t pos = 0;
  for (; pos + 8 <= size; pos += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + pos, 8);
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 32;
  }
  std::uint64_t tail = 0;
  for (std::size_t shift = 0; pos < size; ++pos, shift += 8) tail |= std::uint64_t{bytes[pos]} << shift;
  hash = (hash ^ tail) * 0xC4CEB9FE1A85EC53ull;
  return hash ^ (hash >> 29);
}

std::vector<std::byte> CubeFileHead(std::span<const CubeSection> sections) {
  ByteBuffer table;
  std::size_t offset = AlignUp(kHeaderSize + sections.size() * kSectionEntrySize);
  for (const auto& section : sections) {
    table.Put<std::uint32_t>(section.kind);
    table.Put<std::uint32_t>(0);
    table.Put<std::uint64_t>(offset);
    table.Put<std::uint64_t>(section.size);
    table.Put<std::uint64_t>(CubeChecksum(section.data, section.size));
    offset = AlignUp(offset + section.size);
  }
  ByteBuffer head;
  head.PutBytes(kMagic, sizeof kMagic);
  head.Put<std::uint32_t>(kCubeFileVersion);
  head.Put<std::uint32_t>(static_cast<std::uint32_t>(sections.size()));
  head.Put<std::uint64_t>(offset);
  head.Put<std::uint64_t>(CubeChecksum(table.Bytes().data(), table.Bytes().size()));
  while (head.Bytes().size() < kHeaderSize) head.Put<std::uint8_t>(0);
  head.PutBytes(table.Bytes().data(), table.Bytes().size());
  return head.Bytes();
}

void WriteCubeFile(const CubeContent& content, const std::filesystem::path& path, const CubeFileCheck& check) {
  StringPool pool;
  ByteBuffer schema = SerializeSchema(content, pool);
  std::vector<ByteBuffer> members;
  for (const auto& dim : content.dimensions) members.push_back(SerializeMembers(dim, pool));
  ByteBuffer strings = pool.Serialize();

  std::vector<CubeSection> sections;
  sections.push_back({kStrings, strings.Bytes().data(), strings.Bytes().size()});
  sections.push_back({kSchema, schema.Bytes().data(), schema.Bytes().size()});
  for (const auto& buffer : members) sections.push_back({kMembers, buffer.Bytes().data(), buffer.Bytes().size()});
  for (const auto& column : content.member_columns) {
    sections.push_back({kMemberColumn, column.data(), column.size() * sizeof(MemberId)});
  }
  for (const auto& column : content.measure_columns) {
    sections.push_back({kMeasureColumn, column.data(), column.size() * sizeof(double)});
  }

  const std::vector<std::byte> head = CubeFileHead(sections);
  TempFile out(path);
  out.Write(head.data(), head.size());
  std::size_t written = head.size();
  for (const auto& section : sections) {
    out.Pad(AlignUp(written) - written);
    written = AlignUp(written);
    out.Write(section.data, section.size);
    written += section.size;
  }
  out.Pad(AlignUp(written) - written);
  if (check) check(out.Close());
  out.Commit(path);
}

// The state of one read: the mapping, its sections in order, the string pool, and the
// schema section being walked.
struct CubeFileReader::Context {
  Context(std::shared_ptr<MappedFile> file, const std::filesystem::path& path)
      : file_(std::move(file)), path_(path), schema(nullptr, 0, path, "schema") {}

  const SectionIn& Take(SectionKind kind, const char* what) {
    if (next_ >= sections_.size() || sections_[next_].kind != kind) Damaged(path_, std::string("missing ") + what);
    return sections_[next_++];
  }
  void CheckSum(const SectionIn& section, const char* what) {
    if (CubeChecksum(section.data, section.size) != section.checksum) Damaged(path_, std::string("checksum of ") + what);
  }
  std::u16string_view String(std::uint32_t id) {
    if (id >= strings_.size()) Damaged(path_, "string reference");
    return strings_[id];
  }
  // A string the model keeps a copy of.
  std::u16string Copy(std::uint32_t id) {
    std::u16string_view text = String(id);
    Charge(text.size());
    return std::u16string(text);
  }
  void Charge(std::size_t units) {
    copied_units_ += units;
    if (copied_units_ > kCopiedUnitsAnyFile + kCopiedUnitsPerFileByte * file_->size) Damaged(path_, "schema text");
  }

  void ReadStrings() {
    const SectionIn& section = Take(kStrings, "strings");
    CheckSum(section, "strings");
    Cursor in(section.data, section.size, path_, "strings");
    auto count = in.Get<std::uint32_t>();
    auto units = in.Get<std::uint32_t>();
    const auto* offsets = in.Array<std::uint32_t>(std::uint64_t{count} + 1);
    const auto* text = in.Array<char16_t>(units);
    strings_.reserve(count);
    if (offsets[0] != 0 || offsets[count] != units) Damaged(path_, "string offsets");
    for (std::uint32_t index = 0; index < count; ++index) {
      if (offsets[index + 1] < offsets[index]) Damaged(path_, "string offsets");
      strings_.emplace_back(text + offsets[index], offsets[index + 1] - offsets[index]);
    }
  }

  std::vector<SectionIn> sections_;
  std::size_t next_ = 0;
  std::shared_ptr<MappedFile> file_;
  const std::filesystem::path& path_;
  std::vector<std::u16string_view> strings_;
  std::size_t copied_units_ = 0;
  Cursor schema;
};

std::shared_ptr<const Cube> CubeFileReader::Read(const std::filesystem::path& path) {
  Context context(MapFile(path), path);
  context.sections_ = ReadSectionTable(*context.file_, path);
  context.ReadStrings();
  std::shared_ptr<Cube> cube(new Cube());
  cube->file_ = context.file_;
  ReadSchema(context, *cube);
  for (auto& dim : cube->dimensions_) ReadMembers(context, *dim);
  ReadFactColumns(context, *cube);
  if (context.next_ != context.sections_.size()) Damaged(path, "extra sections");
  return cube;
}

void CubeFileReader::ReadSchema(Context& context, Cube& cube) {
  const SectionIn& section = context.Take(kSchema, "schema");
  context.CheckSum(section, "schema");
  context.schema = Cursor(section.data, section.size, context.path_, "schema");
  Cursor& in = context.schema;
  const auto& path = context.path_;
  cube.name_ = context.String(in.Get<std::uint32_t>());
  cube.fact_count_ = in.Get<std::uint64_t>();
  auto dim_count = in.Get<std::uint32_t>();
  if (dim_count > kMaxSections) Damaged(path, "dimension count");
  for (std::uint32_t d = 0; d < dim_count; ++d) {
    auto dim = std::make_unique<Dimension>();
    dim->name_ = context.String(in.Get<std::uint32_t>());
    dim->type_ = CheckedEnum(in.Get<std::uint8_t>(), DimensionType::kTime, path, "dimension type");
    dim->siblings_same_name_ = in.Get<std::uint8_t>() != 0;
    dim->has_all_level_ = in.Get<std::uint8_t>() != 0;
    in.Get<std::uint8_t>();
    ReadLevels(context, *dim);
    cube.dimensions_.push_back(std::move(dim));
  }
  auto measure_count = in.Get<std::uint32_t>();
  if (measure_count > kMaxSections) Damaged(path, "measure count");
  for (std::uint32_t m = 0; m < measure_count; ++m) {
    Measure measure;
    measure.name = context.Copy(in.Get<std::uint32_t>());
    measure.function = CheckedEnum(in.Get<std::uint8_t>(), AggregateFunction::kMax, path, "measure function");
    measure.type = CheckedEnum(in.Get<std::uint8_t>(), MeasureType::kI4, path, "measure type");
    measure.hidden = in.Get<std::uint8_t>() != 0;
    in.Get<std::uint8_t>();
    measure.format_string = context.Copy(in.Get<std::uint32_t>());
    cube.measures_.push_back(std::move(measure));
  }
  auto calc_count = in.Get<std::uint32_t>();
  if (calc_count > kMaxSections) Damaged(path, "calculated member count");
  for (std::uint32_t c = 0; c < calc_count; ++c) {
    CalculatedMember calc;
    for (auto* text : {&calc.parent_path, &calc.name, &calc.expression, &calc.format_string, &calc.command}) {
      *text = context.Copy(in.Get<std::uint32_t>());
    }
    cube.calculated_members_.push_back(std::move(calc));
  }
}

void CubeFileReader::ReadLevels(Context& context, Dimension& dim) {
  Cursor& in = context.schema;
  auto level_count = in.Get<std::uint32_t>();
  if (level_count == 0 || level_count > kMaxLevels) Damaged(context.path_, "level count");
  for (std::uint32_t l = 0; l < level_count; ++l) {
    Level level;
    level.name = context.Copy(in.Get<std::uint32_t>());
    context.Charge(dim.name_.size() + level.name.size());  // the unique name
    level.unique_name = Bracket(dim.name_) + u"." + Bracket(level.name);
    level.type = CheckedEnum(in.Get<std::uint8_t>(), LevelType::kMinute, context.path_, "level type");
    level.depth = static_cast<int>(l);
    level.hide_blank_names = in.Get<std::uint8_t>() != 0;
    in.Get<std::uint16_t>();
    auto property_count = in.Get<std::uint32_t>();
    if (property_count > kMaxProperties) Damaged(context.path_, "property count");
    for (std::uint32_t p = 0; p < property_count; ++p) {
      level.property_names.push_back(context.Copy(in.Get<std::uint32_t>()));
    }
    dim.levels_.push_back(std::move(level));
  }
}

// Members come as parallel arrays; every link is checked before it is used, so that a forged
// file cannot send a later walk out of bounds or into a loop.
void CubeFileReader::ReadMembers(Context& context, Dimension& dim) {
  const SectionIn& section = context.Take(kMembers, "members");
  context.CheckSum(section, "members");
  const auto& path = context.path_;
  Cursor in(section.data, section.size, path, "members");
  auto count = in.Get<std::uint32_t>();
  auto value_count = in.Get<std::uint32_t>();
  if (count == kNoMember) Damaged(path, "member count");
  const auto* names = in.Array<std::uint32_t>(count);
  const auto* keys = in.Array<std::uint32_t>(count);
  const auto* parents = in.Array<std::uint32_t>(count);
  const auto* levels = in.Array<std::uint32_t>(count);
  const auto* positions = in.Array<std::uint32_t>(count);
  const auto* ends = in.Array<std::uint32_t>(count);
  const auto* starts = in.Array<std::uint32_t>(std::uint64_t{count} + 1);
  const auto* values = in.Array<std::uint32_t>(value_count);
  std::vector<std::uint32_t> level_sizes(dim.levels_.size(), 0);
  std::vector<MemberId> open;  // ancestors of the member being read: proves depth-first nesting
  dim.name_of_.reserve(count);
  dim.key_of_.reserve(count);
  for (MemberId id = 0; id < count; ++id) {
    while (!open.empty() && ends[open.back()] <= id) open.pop_back();
    MemberId parent = parents[id];
    if (parent != (open.empty() ? kNoMember : open.back())) Damaged(path, "member tree");
    if (ends[id] <= id || ends[id] > count || (parent != kNoMember && ends[id] > ends[parent])) Damaged(path, "member tree");
    if (levels[id] >= dim.levels_.size() || (parent != kNoMember && levels[id] <= levels[parent])) Damaged(path, "member level");
    if (dim.has_all_level_ && (levels[id] == 0) != (id == 0)) Damaged(path, "All member");
    if (starts[id + 1] < starts[id] || starts[id + 1] > value_count) Damaged(path, "member properties");
    open.push_back(id);
    if (parent == kNoMember) dim.top_members_.push_back(id);
    dim.name_of_.push_back(context.String(names[id]));
    dim.key_of_.push_back(context.String(keys[id]));
    ++level_sizes[levels[id]];
  }
  if (starts[0] != 0 || starts[count] != value_count) Damaged(path, "member properties");
  // The All member is every query's default member of the dimension: it must be there.
  if (dim.has_all_level_ && dim.top_members_.size() != 1) Damaged(path, "All member");
  for (std::size_t l = 0; l < dim.levels_.size(); ++l) dim.levels_[l].members.assign(level_sizes[l], kNoMember);
  for (MemberId id = 0; id < count; ++id) {
    auto& slots = dim.levels_[levels[id]].members;
    if (positions[id] >= slots.size() || slots[positions[id]] != kNoMember) Damaged(path, "level positions");
    slots[positions[id]] = id;
  }
  dim.parent_.assign(parents, parents + count);
  dim.level_of_.assign(levels, levels + count);
  dim.level_position_.assign(positions, positions + count);
  dim.subtree_end_.assign(ends, ends + count);
  dim.property_start_.assign(starts, starts + count + 1);
  dim.property_values_.reserve(value_count);
  for (std::uint32_t v = 0; v < value_count; ++v) dim.property_values_.push_back(context.String(values[v]));
}

// Fact columns are only located here; their checksums and ids are checked on first use.
void CubeFileReader::ReadFactColumns(Context& context, Cube& cube) {
  auto add_column = [&](SectionKind kind, std::size_t value_size, MemberId limit, std::string label) {
    const SectionIn& section = context.Take(kind, "fact column");
    if (section.size / value_size != cube.fact_count_ || section.size % value_size != 0) Damaged(context.path_, "fact count");
    auto column = std::make_unique<Cube::Column>();
    column->data = section.data;
    column->size = section.size;
    column->checksum = section.checksum;
    column->member_limit = limit;
    column->label = std::move(label);
    cube.columns_.push_back(std::move(column));
  };
  for (const auto& dim : cube.dimensions_) {
    if (dim->MemberCount() == 0 && cube.fact_count_ != 0) Damaged(context.path_, "facts without members");
    add_column(kMemberColumn, sizeof(MemberId), dim->MemberCount(), "facts of " + ToUtf8(dim->Name()));
  }
  for (const auto& measure : cube.measures_) {
    add_column(kMeasureColumn, sizeof(double), 0, "facts of " + ToUtf8(measure.name));
  }
  // With no column to measure it by, only an empty fact table is believable.
  if (cube.columns_.empty() && cube.fact_count_ != 0) Damaged(context.path_, "fact count");
}

}  // namespace pelmaris::olap
