#pragma once
// What MDX expressions evaluate to: members, tuples, sets, levels, dimensions and scalars.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/olap/cube_model.h"

namespace pelmaris::olap::mdx {

// A member of a cube dimension or of the Measures dimension (whose index is the cube's
// dimension count; its stored members are measure indices).
struct Member {
  int dimension = -1;
  MemberId id = kNoMember;  // kNoMember with calc < 0: the dimension's root (a bare [Dim])
  int calc = -1;            // index of a calculated member, -1 stored, kNullCalc none
  static constexpr int kNullCalc = -2;  // "no member": PrevMember of the first member, ...
  static Member Null(int dimension) { return {dimension, kNoMember, kNullCalc}; }
  bool IsRoot() const { return id == kNoMember && calc == -1; }
  bool IsCalculated() const { return calc >= 0; }
  bool IsNull() const { return calc == kNullCalc; }
  friend bool operator==(const Member&, const Member&) = default;
};

using Tuple = std::vector<Member>;
using Set = std::vector<Tuple>;

// Any fixed order of tuples, for sets and maps of them.
struct TupleLess {
  bool operator()(const Tuple& a, const Tuple& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](const Member& x, const Member& y) {
      return std::tie(x.dimension, x.id, x.calc) < std::tie(y.dimension, y.id, y.calc);
    });
  }
};

// A plain value; numbers remember whether they are 32-bit integers (counts, IsLeaf).
struct Scalar {
  enum class Kind { kEmpty, kNumber, kString, kBool, kError };
  Kind kind = Kind::kEmpty;
  double number = 0;
  bool is_int = false;
  std::string text;  // kString: the text; kError: what went wrong

  static Scalar Number(double value, bool is_int = false) { return {Kind::kNumber, value, is_int, {}}; }
  static Scalar Text(std::string text) { return {Kind::kString, 0, false, std::move(text)}; }
  static Scalar Bool(bool value) { return {Kind::kBool, value ? 1.0 : 0.0, false, {}}; }
  static Scalar Error(std::string text) { return {Kind::kError, 0, false, std::move(text)}; }
  bool IsEmpty() const { return kind == Kind::kEmpty; }
  bool IsError() const { return kind == Kind::kError; }
  bool IsNumeric() const { return kind == Kind::kNumber || kind == Kind::kBool; }
};

struct Value {
  enum class Kind { kScalar, kMember, kTuple, kSet, kLevel, kDimension };
  Kind kind = Kind::kScalar;
  Scalar scalar;
  Tuple tuple;                      // kMember (one element) and kTuple
  std::shared_ptr<const Set> set;   // kSet
  int dimension = -1;               // kLevel, kDimension
  int level = -1;                   // kLevel: depth

  static Value Of(Scalar scalar) { Value v; v.scalar = std::move(scalar); return v; }
  static Value OfMember(const Member& member) { Value v; v.kind = Kind::kMember; v.tuple = {member}; return v; }
  static Value OfTuple(Tuple tuple) { Value v; v.kind = Kind::kTuple; v.tuple = std::move(tuple); return v; }
  static Value OfSet(Set set) { return OfSharedSet(std::make_shared<const Set>(std::move(set))); }
  static Value OfSharedSet(std::shared_ptr<const Set> set) {
    Value v;
    v.kind = Kind::kSet;
    v.set = std::move(set);
    return v;
  }
  static Value OfLevel(int dimension, int level) { Value v; v.kind = Kind::kLevel; v.dimension = dimension; v.level = level; return v; }
  static Value OfDimension(int dimension) { Value v; v.kind = Kind::kDimension; v.dimension = dimension; return v; }
};

}  // namespace pelmaris::olap::mdx
