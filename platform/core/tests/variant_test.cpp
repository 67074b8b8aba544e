#include "platform/core/variant.h"

#include <gtest/gtest.h>

#include "platform/core/dispatch.h"

namespace pelmaris::core {
namespace {

TEST(VariantTest, SubtypesKeepTheirAutomationCodes) {
  struct Row {
    Variant value;
    int code;
  };
  const Row rows[] = {
      {Variant(), 0}, {Variant::Null(), 1}, {Variant(std::int16_t{1}), 2}, {Variant(1), 3},
      {Variant(1.5f), 4}, {Variant(1.5), 5}, {Variant::Currency(15000), 6}, {Variant::Date(45366), 7},
      {Variant(u"x"), 8}, {Variant::Nothing(), 9}, {Variant::Missing(), 10}, {Variant(true), 11},
      {Variant(Decimal::FromDouble(1.25)), 14}, {Variant(std::uint8_t{7}), 17}, {Variant(std::int64_t{5}), 20},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(static_cast<int>(row.value.Type()), row.code);
  }
  EXPECT_TRUE(Variant::Nothing().IsNothing());
  EXPECT_TRUE(Variant::Missing().IsMissing());
  EXPECT_DOUBLE_EQ(Decimal::FromDouble(-12.345).ToDouble(), -12.345);
}

TEST(VariantTest, DecimalFromDoubleKeepsFifteenSignificantDigits) {
  struct Row {
    double value;
    int scale;
    std::uint64_t digits;
  };
  const Row rows[] = {
      {1.25, 2, 125}, {100, 0, 100}, {0.00001, 5, 1}, {-0.000123, 6, 123},
      {1.0 / 3, 15, 333333333333333}, {1.5e-28, 28, 2}, {1.44e-28, 28, 1}, {1e-30, 28, 0}, {0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    Decimal decimal = Decimal::FromDouble(row.value);
    EXPECT_EQ(decimal.scale, row.scale);
    EXPECT_EQ(decimal.lo, row.digits);
    EXPECT_EQ(decimal.negative, row.value < 0);
  }
}

TEST(VariantTest, ArrayOffsetsRunFirstIndexFastestAndPreserveKeepsElements) {
  SafeArray array({{0, 2}, {0, 3}});
  const std::int32_t in_range[] = {1, 2};
  const std::int32_t out_of_range[] = {2, 0};
  const std::int32_t too_few[] = {1};
  EXPECT_EQ(array.Offset(in_range), std::optional<std::size_t>(5));
  EXPECT_FALSE(array.Offset(out_of_range));
  EXPECT_FALSE(array.Offset(too_few));
  array.At(5) = Variant(42);
  array.Redim({{0, 2}, {0, 5}}, true);
  EXPECT_EQ(array.At(5), Variant(42));
  EXPECT_EQ(array.UBound(2), 4);
  array.Redim({{0, 1}}, false);
  EXPECT_TRUE(array.At(0).IsEmpty());
}

TEST(VariantTest, OneDimensionalOffsetsHonourTheLowerBound) {
  SafeArray array({{-2, 3}});
  for (const auto& [index, offset] : {std::pair{-3, -1}, {-2, 0}, {0, 2}, {1, -1}}) {
    SCOPED_TRACE(index);
    const std::int32_t indices[] = {index};
    EXPECT_EQ(array.Offset(indices), offset < 0 ? std::nullopt : std::optional<std::size_t>(offset));
  }
}

// "a = a(0)": the value assigned lives inside the array the variable gives up.
TEST(VariantTest, AssignmentFromInsideTheHeldArrayKeepsTheValue) {
  const Variant elements[] = {Variant(u"a text longer than a short one"), Variant(7.5), Variant::Nothing(),
                              Variant(SafeArray::FromVector({Variant(1)}))};
  for (const Variant& element : elements) {
    SCOPED_TRACE(static_cast<int>(element.Type()));
    Variant copied(SafeArray::FromVector({element}));
    copied = copied.GetArray()->At(0);
    EXPECT_EQ(copied, element);
    Variant moved(SafeArray::FromVector({element}));
    moved = std::move(moved.GetArray()->At(0));
    EXPECT_EQ(moved, element);
  }
  Variant text(u"kept");
  text = Variant(u"a second text longer than the first");
  text = Variant(u"short");
  EXPECT_EQ(text, Variant(u"short"));
  text = Variant(3);
  EXPECT_EQ(text, Variant(3));
}

class Counter : public DispatchObject<Counter> {
 public:
  static const MemberTable<Counter>& Members() {
    static const auto table = MemberTable<Counter>()
                                  .Method(u"Add", [](Counter& c, MemberTable<Counter>::Args args) {
                                    RequireArgs(args, 1, 1);
                                    c.value += args[0].GetI4();
                                    return Variant(c.value);
                                  })
                                  .Property(u"Value", [](Counter& c, MemberTable<Counter>::Args) { return Variant(c.value); },
                                            [](Counter& c, MemberTable<Counter>::Args, const Variant& v) { c.value = v.GetI4(); })
                                  .Default(u"Value");
    return table;
  }
  CString TypeName() const override { return u"Counter"; }
  int value = 0;
};

TEST(DispatchTest, MembersIgnoreCaseAndTheDefaultMemberAnswersIdZero) {
  Counter counter;
  Variant put[] = {Variant(5)};
  counter.Invoke(counter.GetIdOfName(u"VALUE"), InvokeKind::PropertyPut, put);
  Variant add[] = {Variant(2)};
  EXPECT_EQ(counter.Invoke(counter.GetIdOfName(u"add"), InvokeKind::Method, add), Variant(7));
  EXPECT_EQ(counter.Invoke(kDispIdValue, InvokeKind::PropertyGet, {}), Variant(7));
  EXPECT_EQ(counter.GetIdOfName(u"Missing"), kDispIdUnknown);
  try {
    counter.Invoke(counter.GetIdOfName(u"Add"), InvokeKind::Method, {});
    FAIL() << "no error";
  } catch (const DispatchError& error) {
    EXPECT_EQ(error.Number(), dispatch_errors::kWrongArgCount);
  }
  EXPECT_NE(counter.MemberTableKey(), nullptr);
}

}  // namespace
}  // namespace pelmaris::core
