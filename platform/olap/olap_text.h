#pragma once
// Small UTF-16 text helpers of the cube engine (names, messages).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/case_fold.h"

namespace pelmaris::olap {

// Short names for core's codec: an unpaired surrogate becomes U+FFFD; bytes that are not
// UTF-8 as a whole read as Windows-1252. FromUtf8 also reads WTF-8, the form in which MDX text
// carries names holding half a surrogate pair (see mdx::MdxText).
std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);
// Names and texts without regard to case: Unicode's case folding, every plane.
inline std::u16string FoldCase(std::u16string_view text) { return core::CaseFold(text); }
inline bool EqualsNoCase(std::u16string_view a, std::u16string_view b) { return core::EqualsCaseFolded(a, b); }
inline int CompareNoCase(std::u16string_view a, std::u16string_view b) { return core::CompareCaseFolded(a, b); }
// "[" + name with every "]" doubled + "]".
std::u16string Bracket(std::u16string_view name);
void AppendBracketed(std::u16string_view name, std::u16string& out);

// One part of a unique name as written.
struct UniqueNamePart {
  std::size_t begin = 0;  // its first character: "[" when bracketed
  std::size_t end = 0;    // one past its last
  std::u16string name;    // "]]" undoubled
  bool bracketed = false;
  bool key = false;       // written after ".&"
};
// Reads a unique name ("[Dim].[All Dim].&[12]"; "]" doubled inside a bracketed part, which may
// also be plain, as in Measures.[x]) from the start, part by part, as far as it is well formed.
// `whole` tells whether the parts make up the whole text. The inverse of Bracket: every reader
// of unique names goes through here, so a name ending in "]" ("a]" as "[a]]]") reads back as
// itself.
std::vector<UniqueNamePart> SplitUniqueName(std::u16string_view text, bool& whole);

// A name that matches, only without regard to case, things spelt in two or more ways:
// throws CubeError naming `name` and each of them (`matches`, as the user knows them).
[[noreturn]] void ThrowAmbiguousName(std::u16string_view name, const std::vector<std::u16string>& matches);

// What a name means among candidates of every kind, offered in order of precedence: the first
// candidate named so exactly, wherever it stands; where none is, the first that matches without
// regard to case when every such match is spelt alike; nothing when none matches. Case-only
// matches spelt in two or more ways fail through ThrowAmbiguousName, each spelling once. Every
// name the cube engine resolves goes through here.
template <class T>
class NameChoice {
 public:
  explicit NameChoice(std::u16string_view name) : name_(name) {}

  const std::u16string& Name() const { return name_; }
  // True once an exact match is at hand: nothing offered later can win, so callers may stop.
  bool Settled() const { return exact_.has_value(); }
  // describe() names the candidate as the user knows it; asked only for a case-only match.
  template <class Describe>
  void Offer(std::u16string_view candidate, const T& what, Describe describe) {
    if (Settled()) return;
    if (candidate == name_) {
      exact_ = what;
      return;
    }
    if (!EqualsNoCase(candidate, name_)) return;
    for (const Spelling& known : spellings_) {
      if (known.text == candidate) return;
    }
    spellings_.push_back({std::u16string(candidate), what, std::u16string(describe())});
  }
  // The candidate chosen; nullopt when none matches.
  std::optional<T> Pick() const {
    if (exact_) return exact_;
    if (spellings_.empty()) return std::nullopt;
    if (spellings_.size() > 1) {
      std::vector<std::u16string> matches;
      for (const Spelling& spelling : spellings_) matches.push_back(spelling.description);
      ThrowAmbiguousName(name_, matches);
    }
    return spellings_.front().what;
  }

 private:
  struct Spelling {
    std::u16string text;
    T what;
    std::u16string description;
  };
  std::u16string name_;
  std::optional<T> exact_;
  std::vector<Spelling> spellings_;
};

// Which of `count` candidates `name` means, by NameChoice; SIZE_MAX when none.
template <class NameOf, class Describe>
std::size_t PickByName(std::size_t count, std::u16string_view name, NameOf name_of, Describe describe) {
  NameChoice<std::size_t> choice(name);
  for (std::size_t i = 0; i < count && !choice.Settled(); ++i) {
    choice.Offer(name_of(i), i, [&] { return describe(i); });
  }
  return choice.Pick().value_or(SIZE_MAX);
}

}  // namespace pelmaris::olap
