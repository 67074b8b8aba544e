#include "platform/olap/cube_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "platform/olap/tests/olap_test_support.h"

namespace pelmaris::olap {
namespace {

using testing::TempFolder;
using testing::VectorSource;

// Same numbers as the writer's layout: a 64-byte header, then 32-byte section entries
// (kind, reserved, offset, size, checksum).
constexpr std::size_t kVersionAt = 8;
constexpr std::size_t kTableChecksumAt = 24;
constexpr std::size_t kTableAt = 64;
constexpr std::size_t kEntrySize = 32;
enum Section { kStrings, kSchema, kMembersOfStore, kMembersOfTime, kFactsOfStore, kFactsOfTime, kFactsOfUnits };

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

template <class T>
T Get(const std::string& bytes, std::size_t at) {
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

template <class T>
void Put(std::string& bytes, std::size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

std::size_t SectionOffset(const std::string& bytes, int section) {
  return Get<std::uint64_t>(bytes, kTableAt + section * kEntrySize + 8);
}

// Recomputes the checksums a forger would, so that only the reader's other checks remain.
void Reseal(std::string& bytes, int section) {
  std::size_t entry = kTableAt + section * kEntrySize;
  auto offset = Get<std::uint64_t>(bytes, entry + 8);
  auto size = Get<std::uint64_t>(bytes, entry + 16);
  Put<std::uint64_t>(bytes, entry + 24, CubeChecksum(bytes.data() + offset, size));
  auto sections = Get<std::uint32_t>(bytes, 12);
  Put<std::uint64_t>(bytes, kTableChecksumAt, CubeChecksum(bytes.data() + kTableAt, sections * kEntrySize));
}

// Everything a query can touch: every member's texts and links, and every fact column.
void UseEverything(const Cube& cube) {
  AggregateRequest request;
  for (int d = 0; d < cube.DimensionCount(); ++d) {
    const Dimension& dim = cube.GetDimension(d);
    for (MemberId id = 0; id < dim.MemberCount(); ++id) {
      dim.MemberUniqueName(id);
      dim.MemberKey(id);
      for (int p = 0; p < 3; ++p) dim.PropertyValue(id, p);
      for (MemberId child : dim.Children(id)) ASSERT_LT(child, dim.MemberCount());
      dim.FindChild(dim.Parent(id), dim.MemberName(id));
    }
    for (int l = 0; l < dim.LevelCount(); ++l) {
      for (MemberId id : dim.GetLevel(l).members) ASSERT_LT(id, dim.MemberCount());
    }
    request.axes.push_back({d, {dim.TopMembers().begin(), dim.TopMembers().end()}});
  }
  for (std::size_t m = 0; m < cube.Measures().size(); ++m) request.measures.push_back(static_cast<int>(m));
  cube.Aggregate(request);
}

class CubeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VectorSource rows({u"country", u"city", u"manager", u"year", u"units"},
                      {{u"USA", u"Seattle", u"Ann", u"1997", u"5"},
                       {u"USA", u"Tacoma", u"Bob", u"1998", u"7"},
                       {u"Mexico", u"Acapulco", u"Cy", u"1997", u"2"}});
    testing::BuildAndOpen(folder_,
                          u"CREATE CUBE [c] ( DIMENSION [Store],LEVEL [All Store] TYPE ALL ,LEVEL [Country] ,LEVEL [City] "
                          u",PROPERTY [Manager] TYPE Regular ,DIMENSION [Time],LEVEL [Year] ,MEASURE [Units] FUNCTION SUM "
                          u"FORMAT '#,##0' TYPE DBTYPE_R8)",
                          u"INSERT INTO [c]([Store].[Country],[Store].[City],[Store].[City].[Manager],[Time].[Year],"
                          u"Measures.[Units]) SELECT country,city,manager,year,units FROM [t]",
                          rows, "good.cub");
    good_ = ReadBytes(folder_ / "good.cub");
  }

  // Opens bytes as a cube file and uses all of it; returns the error text, or "" when it
  // worked. Any other exception fails the test.
  std::string Try(const std::string& bytes) {
    WriteBytes(folder_ / "bad.cub", bytes);
    try {
      auto cube = Cube::Open(folder_ / "bad.cub");
      UseEverything(*cube);
      return "";
    } catch (const CubeError& error) {
      return error.what();
    }
  }

  TempFolder folder_;
  std::string good_;
};

TEST_F(CubeFileTest, GoodFileOpensAndAnswers) {
  EXPECT_EQ(Try(good_), "");
  auto cube = Cube::Open(folder_ / "good.cub");
  AggregateRequest request;
  request.measures = {0};
  EXPECT_DOUBLE_EQ(cube->Aggregate(request).Value(0, 0), 14);
}

TEST_F(CubeFileTest, EveryCutIsRefused) {
  for (std::size_t length = 0; length < good_.size(); ++length) {
    SCOPED_TRACE(length);
    std::string error = Try(good_.substr(0, length));
    EXPECT_TRUE(error.find("truncated") != std::string::npos || error.find("not a cube file") != std::string::npos) << error;
  }
}

TEST_F(CubeFileTest, FlippedBytesGiveAClearErrorNeverACrash) {
  int refused = 0;
  for (std::size_t at = 0; at < good_.size(); ++at) {
    SCOPED_TRACE(at);
    std::string bytes = good_;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    if (!Try(bytes).empty()) ++refused;
  }
  // Only padding and reserved bytes may change unnoticed.
  EXPECT_GT(refused, static_cast<int>(good_.size() * 9 / 10));
}

TEST_F(CubeFileTest, ForgedFilesWithValidChecksumsAreRefused) {
  struct Case {
    const char* name;
    void (*forge)(std::string&);
    const char* expected;
  };
  const Case cases[] = {
      {"newer version", [](std::string& b) { Put<std::uint32_t>(b, kVersionAt, 2); },
       "was written by a newer version (format 2); this program reads format 1."},
      {"not a cube", [](std::string& b) { b.replace(0, 8, "PK\x03\x04xxxx"); }, "is not a cube file."},
      {"absurd member count",
       [](std::string& b) {
         Put<std::uint32_t>(b, SectionOffset(b, kMembersOfStore), 0xFFFFFFF0u);
         Reseal(b, kMembersOfStore);
       },
       "damaged (truncated members)"},
      {"absurd string count",
       [](std::string& b) {
         Put<std::uint32_t>(b, SectionOffset(b, kStrings), 0x7FFFFFFFu);
         Reseal(b, kStrings);
       },
       "damaged (truncated strings)"},
      {"parent after child",
       [](std::string& b) {
         std::size_t members = SectionOffset(b, kMembersOfStore);
         auto count = Get<std::uint32_t>(b, members);
         Put<std::uint32_t>(b, members + 8 + 2 * 4 * count + 4, 3);  // parent of member 1
         Reseal(b, kMembersOfStore);
       },
       "damaged (member tree)"},
      {"fact outside the members",
       [](std::string& b) {
         Put<std::uint32_t>(b, SectionOffset(b, kFactsOfTime), 999);
         Reseal(b, kFactsOfTime);
       },
       "damaged (member out of range in facts of Time)"},
      {"fact column changed", [](std::string& b) { b[SectionOffset(b, kFactsOfUnits)] ^= 1; },
       "damaged (checksum of facts of Units)"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    std::string bytes = good_;
    row.forge(bytes);
    EXPECT_NE(Try(bytes).find(row.expected), std::string::npos) << Try(bytes);
  }
}

// Contents the builder never writes: a forger writes them with valid checksums, and they
// must be refused at open, before a query takes a default member or sizes a scan by them.
TEST_F(CubeFileTest, ForgedContentIsRefusedAtOpen) {
  struct Case {
    const char* name;
    void (*forge)(const std::filesystem::path&);
    const char* expected;
  };
  const Case cases[] = {
      {"All level without its member",
       [](const std::filesystem::path& path) {
         CubeContent content;
         content.name = u"c";
         CubeContent::DimensionContent store;
         store.name = u"Store";
         store.has_all_level = true;
         store.levels = {{u"(All)", LevelType::kAll, false, {}}, {u"Country", LevelType::kRegular, false, {}}};
         content.dimensions.push_back(store);
         content.member_columns.emplace_back();
         content.measures.push_back({u"Units", AggregateFunction::kSum, MeasureType::kR8, u"", false});
         content.measure_columns.emplace_back();
         WriteCubeFile(content, path);
       },
       "damaged (All member)"},
      {"facts counted with no fact column",
       [](const std::filesystem::path& path) {
         CubeContent content;
         content.name = u"c";
         WriteCubeFile(content, path);
         std::string bytes = ReadBytes(path);
         constexpr int kSchemaSection = 1;
         Put<std::uint64_t>(bytes, SectionOffset(bytes, kSchemaSection) + 4, std::uint64_t{1} << 61);
         Reseal(bytes, kSchemaSection);
         WriteBytes(path, bytes);
       },
       "damaged (fact count)"},
      {"one long text named by every property",
       [](const std::filesystem::path& path) {
         CubeContent content;
         content.name = u"c";
         CubeContent::DimensionContent store;
         store.name = u"Store";
         store.levels = {{u"City", LevelType::kRegular, false, {}}};
         // The pool keeps the text once; a reader copying it per property would need 256 MB.
         store.levels[0].property_names.assign(4096, std::u16string(32768, u'x'));
         content.dimensions.push_back(store);
         content.member_columns.emplace_back();
         WriteCubeFile(content, path);
       },
       "damaged (schema text)"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    row.forge(folder_ / "forged.cub");
    std::string error = Try(ReadBytes(folder_ / "forged.cub"));
    EXPECT_NE(error.find(row.expected), std::string::npos) << error;
  }
}

TEST_F(CubeFileTest, MissingFileAndFailedWriteLeaveNothingBehind) {
  try {
    Cube::Open(folder_ / "none.cub");
    ADD_FAILURE() << "no error";
  } catch (const CubeError& error) {
    EXPECT_NE(std::string(error.what()).find("Cannot open the cube file"), std::string::npos);
  }
  CubeContent content;
  content.name = u"x";
  EXPECT_THROW(WriteCubeFile(content, folder_ / "no_such_folder" / "x.cub"), CubeError);
  // Writing over an existing cube replaces it whole.
  WriteCubeFile(content, folder_ / "good.cub");
  EXPECT_EQ(Cube::Open(folder_ / "good.cub")->Name(), u"x");
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos);
  }
}

}  // namespace
}  // namespace pelmaris::olap
