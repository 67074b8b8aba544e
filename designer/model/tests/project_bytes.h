#pragma once
// Builds project files byte by byte from the record layout, independent of the writer.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

class ProjectBytes {
 public:
  ProjectBytes& I32(int32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
    return *this;
  }
  ProjectBytes& U8(uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  ProjectBytes& F64(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int shift = 0; shift < 64; shift += 8) bytes_.push_back(static_cast<uint8_t>(bits >> shift));
    return *this;
  }
  // Unicode archive string: FF FE FF, a length byte (or FF + word), UTF-16LE units.
  ProjectBytes& Str(const std::u16string& text) {
    bytes_.insert(bytes_.end(), {0xFF, 0xFE, 0xFF});
    if (text.size() < 255) {
      U8(static_cast<uint8_t>(text.size()));
    } else {
      U8(0xFF);
      U8(static_cast<uint8_t>(text.size()));
      U8(static_cast<uint8_t>(text.size() >> 8));
    }
    for (char16_t unit : text) {
      U8(static_cast<uint8_t>(unit));
      U8(static_cast<uint8_t>(unit >> 8));
    }
    return *this;
  }
  ProjectBytes& Rect(int32_t top, int32_t left, int32_t bottom, int32_t right) {
    return I32(top).I32(left).I32(bottom).I32(right);
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

inline constexpr char16_t kQuery1Id[] = u"{0A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9}";
inline constexpr char16_t kQuery2Id[] = u"{11111111-2222-4333-8444-555555555555}";

struct FixtureOptions {
  int32_t version = 19;
  int32_t join_type = 1;
  std::u16string preview = u"dontshowpreview";
  int32_t saved_current_query = 1;
  int32_t dimension_type = 1;
  std::u16string calculated_key = u"******";
  // Identity of the n-th table or field written in a query (n from 1).
  std::function<int32_t(int)> identity = [](int n) { return 0x01F3A000 + n * 0x38; };
};

// Two queries: "Sales" with tables Orders (OrderID, a transformed Region Code with one step
// of each kind) and Customers (CustomerID), one relation with a join criterion and two
// filter criteria; an empty second query; a time dimension; a stored and a calculated measure.
inline std::vector<uint8_t> BuildProjectFixture(const FixtureOptions& options = {}) {
  const bool v11 = options.version >= 11;
  const auto id = options.identity;
  ProjectBytes b;
  b.I32(0x0012FD69).I32(options.version).I32(2).I32(options.saved_current_query);

  b.Str(kQuery1Id).Str(u"Sales").I32(2);
  // Table Orders (identity 1) with fields OrderID (2) and Region Code (3).
  b.I32(id(1)).Str(u"Orders").Str(u"ANSI").Str(u"Provider=SQLOLEDB;Password=secret").Str(u"dbo\nOrders");
  b.I32(2 | (3 << 16)).Rect(40, 20, 120, 150).Rect(0, 0, 16, 130).I32(2);
  b.I32(id(2)).Str(u"OrderID").Rect(16, 0, 33, 100).I32(id(1)).I32(3).I32(0).I32(0).Str(u"");
  if (v11) b.I32(1);
  b.I32(id(3)).Str(u"Region Code").Rect(33, 0, 50, 110).I32(id(1)).I32(200).I32(-1).I32(1).Str(u"%d/%m");
  if (v11) {
    b.I32(2).I32(7);
    b.I32(1).Str(u"new \"x\"").Str(u"old").I32(1);
    b.I32(2).Str(u"%D/%M/%Y").Str(u"Jan;Feb;Mar");
    b.I32(3).I32(2).Str(u"North").I32(2).Str(u"N").Str(u"NE").Str(u"South").I32(1).Str(u"S").Str(u"Other");
    b.I32(4).U8(0).U8(0).U8(0).Str(u"-").I32(3).U8(1).U8(1);
    b.I32(5).Str(u",");
    b.I32(6).I32(2).Str(u"low").F64(0).F64(10.5).U8(1).U8(0).I32(3).Str(u"high").F64(10.5).F64(0).U8(1).U8(0).I32(1);
    b.I32(7).Str(u"a = a & \"!\"\r\na = Trim(a)");
    b.Str(u"Region");
  }
  b.I32(3).Str(u"").I32(1).Str(u"/data/orders.csv").I32(1).Str(u";").Str(u"\"").I32(0).I32(1).Str(u".");
  // Table Customers (4) with field CustomerID (5).
  b.I32(id(4)).Str(u"Customers").Str(u"UTF-8").Str(u"DSN=crm").Str(u"Customers");
  b.I32(0).Rect(30, 250, 63, 340).Rect(0, 0, 16, 90).I32(1);
  b.I32(id(5)).Str(u"CustomerID").Rect(16, 0, 33, 90).I32(id(4)).I32(3).I32(0).I32(0).Str(u"");
  if (v11) b.I32(1);
  b.I32(5).Str(u"").I32(0).I32(0).Str(u"").Str(u"").I32(0).I32(0).Str(u"");
  // Relation OrderID -> CustomerID.
  b.I32(1).I32(150).I32(60).I32(250).I32(70).I32(id(2)).I32(id(5)).I32(options.join_type).I32(0).I32(1);
  if (options.version >= 17) b.I32(1).I32(1).Str(u"equals").Str(u"5").I32(id(5));
  // Filter.
  b.I32(2).I32(1).Str(u"is one of").Str(u"a\r\nb").I32(id(3)).I32(2).Str(u"is greater than").Str(u"10").I32(id(2));

  b.Str(kQuery2Id).Str(u"Empty query").I32(0).I32(0).I32(0);

  b.I32(1).Str(u"Time").Str(u"All Periods").I32(options.dimension_type).I32(1);
  b.Str(u"Year").Str(u"").I32(2).Str(u"YEAR").Str(u"Property key").I32(1).Str(kQuery1Id).Str(u"Year({Orders}.{OrderID})");
  b.I32(1).Str(u"key").I32(2).I32(1).Str(kQuery1Id).Str(u"{Orders}.{OrderID}");
  if (options.version >= 15) b.I32(1);
  if (options.version >= 18) b.I32(1);

  b.I32(2);
  b.Str(u"Amount").Str(u"#!#2#y").I32(1).I32(2).Str(u"Sum").I32(1).Str(kQuery1Id).Str(u"{Orders}.{OrderID}");
  if (options.version >= 13) b.I32(0);
  if (options.version >= 16) b.I32(1);
  b.Str(u"Ratio").Str(u"").I32(2).I32(2).Str(u"").I32(1).Str(options.calculated_key).Str(u"[Measures].[Amount]/2");
  if (options.version >= 13) b.I32(1);
  if (options.version >= 16) b.I32(0);
  b.Str(options.preview);
  return b.Bytes();
}
