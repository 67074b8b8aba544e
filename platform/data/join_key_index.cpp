#include "platform/data/join_key_index.h"

#include <bit>
#include <cstring>

namespace pelmaris::data {
namespace {

using core::Variant;
using core::VarType;

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;

std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 32;
  x *= kMultiplier;
  return x ^ (x >> 29);
}

std::uint64_t TextHash(std::u16string_view text) {
  constexpr size_t kPerWord = sizeof(std::uint64_t) / sizeof(char16_t);
  std::uint64_t hash = text.size();
  size_t at = 0;
  for (; at + kPerWord <= text.size(); at += kPerWord) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + at, sizeof word);
    hash = std::rotl((hash ^ word) * kMultiplier, 31);
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, text.data() + at, (text.size() - at) * sizeof(char16_t));
  return Mix(hash ^ tail);
}

}  // namespace

bool JoinKeyIndex::Prepare(Values values, std::uint64_t& hash) {
  probe_.resize(values.size());
  hash = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    const Variant& value = *values[i];
    Part& part = probe_[i];
    part.is_text = value.IsString();
    if (part.is_text) {
      part.text = value.GetString().Str();
      part.bits = TextHash(part.text);
    } else {
      double number = 0;
      if (value.Type() == VarType::I4) {
        number = value.GetI4();
      } else if (value.Type() == VarType::R8) {
        number = value.GetR8();
      } else {
        return false;
      }
      if (number == 0) number = 0;  // -0 equals 0
      std::memcpy(&part.bits, &number, sizeof part.bits);
    }
    hash = std::rotl(hash * kMultiplier, 27) ^ part.bits ^ part.is_text;
  }
  hash = Mix(hash);
  return true;
}

size_t JoinKeyIndex::Lookup(std::uint64_t hash) const {
  if (slots_.empty()) return kNone;
  const size_t mask = slots_.size() - 1;
  const auto low = static_cast<std::uint32_t>(hash);
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.group == 0) return kNone;
    if (slot.hash != low) continue;
    const Part* key = &keys_[(slot.group - 1) * probe_.size()];
    bool same = true;
    for (size_t i = 0; same && i < probe_.size(); ++i) {
      const Part& part = probe_[i];
      same = key[i].bits == part.bits && key[i].is_text == part.is_text && (!part.is_text || key[i].text == part.text);
    }
    if (same) return at;
  }
}

void JoinKeyIndex::Place(const Slot& slot) {
  const size_t mask = slots_.size() - 1;
  size_t at = slot.hash & mask;
  while (slots_[at].group != 0) at = (at + 1) & mask;
  slots_[at] = slot;
}

void JoinKeyIndex::Add(Values values, std::uint32_t row) {
  std::uint64_t hash = 0;
  if (!Prepare(values, hash)) return;
  if (const size_t found = Lookup(hash); found != kNone) {
    Slot& slot = slots_[found];
    auto& rows = rows_[slot.group - 1];
    if (rows.empty()) rows.push_back(slot.first);
    rows.push_back(row);
    ++slot.count;
    return;
  }
  for (Part part : probe_) {
    if (part.is_text) part.text = texts_.emplace_back(part.text);
    keys_.push_back(part);
  }
  rows_.emplace_back();
  const Slot added{static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(rows_.size()), 1, row};
  if (rows_.size() * 2 > slots_.size()) {
    std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.group != 0) Place(slot);
    }
  }
  Place(added);
}

std::span<const std::uint32_t> JoinKeyIndex::Find(Values values) {
  std::uint64_t hash = 0;
  if (!Prepare(values, hash)) return {};
  const size_t found = Lookup(hash);
  if (found == kNone) return {};
  const Slot& slot = slots_[found];
  if (slot.count == 1) return {&slot.first, 1};
  return rows_[slot.group - 1];
}

}  // namespace pelmaris::data
