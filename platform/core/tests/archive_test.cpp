#include "platform/core/archive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Hex(std::initializer_list<int> values) { return Bytes(values.begin(), values.end()); }

// "a", "b", ... repeated to the length; UTF-16LE is then 61 00 62 00 ...
CString Letters(int length) {
  std::u16string text;
  for (int idx = 0; idx < length; ++idx) text += static_cast<char16_t>(u'a' + idx % 26);
  return CString(text);
}

Bytes Store(const CString& text) {
  CMemFile file;
  CArchive archive(&file, CArchive::store);
  archive << text;
  archive.Close();
  return file.Detach();
}

CString Load(Bytes bytes) {
  CMemFile file(std::move(bytes));
  CArchive archive(&file, CArchive::load);
  CString text;
  archive >> text;
  return text;
}

TEST(ArchiveTest, StringLengthFormsAreMfcBytes) {
  struct Row {
    int length;
    Bytes prefix;
  };
  const std::vector<Row> rows = {
      {0, Hex({0xFF, 0xFE, 0xFF, 0x00})},
      {1, Hex({0xFF, 0xFE, 0xFF, 0x01})},
      {254, Hex({0xFF, 0xFE, 0xFF, 0xFE})},
      {255, Hex({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00})},
      {300, Hex({0xFF, 0xFE, 0xFF, 0xFF, 0x2C, 0x01})},
      {65533, Hex({0xFF, 0xFE, 0xFF, 0xFF, 0xFD, 0xFF})},
      {65534, Hex({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
      {70000, Hex({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.length);
    const CString text = Letters(row.length);
    const Bytes bytes = Store(text);
    ASSERT_EQ(bytes.size(), row.prefix.size() + 2 * static_cast<std::size_t>(row.length));
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(row.prefix.size())), row.prefix);
    if (row.length > 0) {
      EXPECT_EQ(bytes[row.prefix.size()], 'a');
      EXPECT_EQ(bytes[row.prefix.size() + 1], 0);
      EXPECT_EQ(bytes.back(), 0);
    }
    EXPECT_EQ(Load(bytes), text);
  }
  EXPECT_EQ(Store(CString(u"\u20AC\U0001D11E")),
            Hex({0xFF, 0xFE, 0xFF, 0x03, 0xAC, 0x20, 0x34, 0xD8, 0x1E, 0xDD}));
}

TEST(ArchiveTest, ReadsEightBitStrings) {
  struct Row {
    Bytes bytes;
    CString text;
  };
  Bytes long_form = Hex({0xFF, 0x2C, 0x01});  // word length 300
  long_form.resize(3 + 300, 'x');
  const std::vector<Row> rows = {
      {Hex({0x00}), CString()},
      {Hex({0x04, 'c', 'a', 'f', 0xE9}), CString(u"café")},  // Windows-1252 bytes
      {Hex({0x02, 0x80, 0x9C}), CString(u"€œ")},
      {long_form, CString(std::u16string(300, u'x'))},
      {Hex({0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 'z'}), CString(u"z")},  // dword length
  };
  for (std::size_t idx = 0; idx < rows.size(); ++idx) {
    SCOPED_TRACE(idx);
    EXPECT_EQ(Load(rows[idx].bytes), rows[idx].text);
  }
}

// A record of every value type, as a model object would write it.
void WriteRecord(CArchive& archive) {
  archive << std::int32_t{0x0012FD69} << std::uint32_t{0xFFFFFFFF} << std::int16_t{-2} << std::uint8_t{7}
          << true << 1.5 << 2.5f << std::int64_t{-3} << CString(u"naïve") << u"lit" << u'Z';
  archive.WriteInt64(0x0102030405060708);
}

TEST(ArchiveTest, ValuesRoundTripThroughARealFile) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / ("archive_" + std::to_string(getpid()));
  {
    CFile file(CString(path.string()), CFile::modeCreate | CFile::modeWrite);
    CArchive archive(&file, CArchive::store, 16);  // small buffer: values straddle flushes
    for (int record_idx = 0; record_idx < 50; ++record_idx) WriteRecord(archive);
    archive.Close();
  }
  CFile file(CString(path.string()), CFile::modeRead);
  CArchive archive(&file, CArchive::load, 16);
  for (int record_idx = 0; record_idx < 50; ++record_idx) {
    SCOPED_TRACE(record_idx);
    std::int32_t magic = 0;
    std::uint32_t all_ones = 0;
    std::int16_t minus_two = 0;
    std::uint8_t seven = 0;
    bool flag = false;
    double one_and_half = 0;
    float two_and_half = 0;
    std::int64_t minus_three = 0;
    CString word, literal;
    char16_t letter = 0;
    archive >> magic >> all_ones >> minus_two >> seven >> flag >> one_and_half >> two_and_half >> minus_three >> word >>
        literal >> letter;
    EXPECT_EQ(magic, 0x0012FD69);
    EXPECT_EQ(all_ones, 0xFFFFFFFFu);
    EXPECT_EQ(minus_two, -2);
    EXPECT_EQ(seven, 7);
    EXPECT_TRUE(flag);
    EXPECT_EQ(one_and_half, 1.5);
    EXPECT_EQ(two_and_half, 2.5f);
    EXPECT_EQ(minus_three, -3);
    EXPECT_EQ(word, CString(u"naïve"));
    EXPECT_EQ(literal, CString(u"lit"));
    EXPECT_EQ(letter, u'Z');
    EXPECT_EQ(archive.ReadInt64(), 0x0102030405060708);
  }
  EXPECT_THROW(archive.ReadUInt32(), CArchiveException);
  std::filesystem::remove(path);
}

TEST(ArchiveTest, LittleEndianLayoutAndBoolReading) {
  CMemFile file;
  CArchive store(&file, CArchive::store);
  store << std::int32_t{1244521} << std::int16_t{-2} << 1.0 << false << true;
  store.Close();
  EXPECT_EQ(file.Bytes(), Hex({0x69, 0xFD, 0x12, 0x00, 0xFE, 0xFF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0x00, 0x01}));

  CMemFile any_nonzero(Hex({0x00, 0x02, 0xFF}));
  CArchive load(&any_nonzero, CArchive::load);
  bool values[3] = {true, false, false};
  load >> values[0] >> values[1] >> values[2];
  EXPECT_FALSE(values[0]);
  EXPECT_TRUE(values[1]);
  EXPECT_TRUE(values[2]);
}

// Cutting a valid archive anywhere must end in the archive exception, never in a read past
// the end or a different failure.
TEST(ArchiveTest, TruncatedArchiveThrowsAtEveryCut) {
  CMemFile full;
  {
    CArchive archive(&full, CArchive::store);
    WriteRecord(archive);
    archive << Letters(300) << Letters(70000);
    archive.Close();
  }
  const Bytes bytes = full.Detach();
  std::size_t cut_count = 0;
  for (std::size_t cut = 0; cut < bytes.size(); cut += (cut < 400 ? 1 : 997)) {
    SCOPED_TRACE(cut);
    CMemFile file(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)));
    CArchive archive(&file, CArchive::load);
    try {
      for (;;) {
        std::int32_t i32;
        std::uint32_t u32;
        std::int16_t i16;
        std::uint8_t u8;
        bool flag;
        double d;
        float f;
        std::int64_t i64;
        CString s1, s2, s3, s4;
        char16_t ch;
        archive >> i32 >> u32 >> i16 >> u8 >> flag >> d >> f >> i64 >> s1 >> s2 >> ch;
        archive.ReadInt64();
        archive >> s3 >> s4;
        FAIL() << "read a whole record from a cut archive";
      }
    } catch (const CArchiveException& error) {
      EXPECT_EQ(error.m_cause, CArchiveException::endOfFile);
      ++cut_count;
    }
  }
  EXPECT_GT(cut_count, 400u);
}

TEST(ArchiveTest, AbsurdLengthsThrowWithoutAllocating) {
  const std::vector<Bytes> rows = {
      Hex({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),  // 2^31 units announced
      Hex({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
           0xFF}),                                                          // 2^64 - 1 units
      Hex({0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x10, 'a'}),                 // 8-bit form, 256 MB
      Hex({0xFF, 0xFE, 0xFF, 0x02, 'a', 0x00, 'b'}),                        // odd byte short
  };
  for (std::size_t idx = 0; idx < rows.size(); ++idx) {
    SCOPED_TRACE(idx);
    try {
      Load(rows[idx]);
      FAIL() << "no exception";
    } catch (const CArchiveException& error) {
      EXPECT_EQ(error.m_cause, CArchiveException::endOfFile);
    }
  }
}

TEST(ArchiveTest, ModesAndClosing) {
  CMemFile file;
  CArchive store(&file, CArchive::store);
  EXPECT_TRUE(store.IsStoring());
  EXPECT_EQ(store.GetFile(), &file);
  std::int32_t value = 0;
  EXPECT_THROW(store >> value, CArchiveException);
  store << std::int32_t{5} << std::int32_t{6};
  store.Close();
  EXPECT_THROW(store << std::int32_t{7}, CArchiveException);  // closed
  EXPECT_EQ(file.GetLength(), 8u);

  // A load archive reads ahead; closing it puts the file back after the last value read,
  // so a second archive on the same file continues there.
  file.SeekToBegin();
  {
    CArchive first(&file, CArchive::load);
    EXPECT_TRUE(first.IsLoading());
    EXPECT_THROW(first << std::int32_t{1}, CArchiveException);
    first >> value;
    EXPECT_EQ(value, 5);
    first.Close();
  }
  EXPECT_EQ(file.GetPosition(), 4u);
  CArchive second(&file, CArchive::load);
  second >> value;
  EXPECT_EQ(value, 6);
}

TEST(ArchiveTest, DestructorFlushesUnlessTold) {
  CMemFile flushed;
  { CArchive archive(&flushed, CArchive::store) ; archive << std::int32_t{1}; }
  EXPECT_EQ(flushed.GetLength(), 4u);
  CMemFile dropped;
  { CArchive archive(&dropped, CArchive::store | CArchive::bNoFlushOnDelete); archive << std::int32_t{1}; }
  EXPECT_EQ(dropped.GetLength(), 0u);
}

// An empty run of bytes (the data of an empty embedded file) comes from an empty vector,
// whose data() may be null: nothing is written and nothing copied.
TEST(ArchiveTest, EmptyByteRunsWriteNothing) {
  const Bytes empty;
  CMemFile file;
  CArchive store(&file, CArchive::store);
  store << std::int32_t{0};
  store.Write(empty.data(), 0);
  store.Write(nullptr, 0);
  store << std::int32_t{7};
  store.Close();
  EXPECT_EQ(file.GetLength(), 8u);
  file.SeekToBegin();
  CArchive load(&file, CArchive::load);
  std::int32_t value = -1;
  load >> value;
  EXPECT_EQ(load.Read(nullptr, 0), 0u);
  load >> value;
  EXPECT_EQ(value, 7);
}

}  // namespace
