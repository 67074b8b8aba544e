/*
 * Gives scripts a regular expression object that tests, searches and replaces through PCRE2.
 * RegExpObject::Compiled keeps one CompiledPattern and builds another when the pattern or the
 * option bits differ; Test, Execute and Replace each fetch it first, so a bad pattern fails there
 * and not when Pattern is set. Execute stores plain offsets in a shared MatchList, from which
 * MatchCollection and MatchEnumerator make match objects on demand, while Replace builds its text
 * inside the same loop, ForEachMatch. PCRE2 failures become script errors, but finding no match is
 * an ordinary result.
 */
#include "platform/script/regexp_object.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <optional>

#include "platform/script/builtin_impl.h"
#include "platform/script/wscript_object.h"

namespace pelmaris::script {
namespace {

using Args = std::span<core::Variant>;
using core::Variant;

// Backtracking steps one search may take (PCRE2's own default): a pattern that needs more
// is a run-time error the script can trap, after well under a second of work.
constexpr std::uint32_t kMatchLimit = 10'000'000;
// Nested backtracking points of the interpreter, and the heap (KiB) it may use for them.
constexpr std::uint32_t kDepthLimit = 1'000'000;
// Counted in KiB, so 256 * 1024 is 262144 KiB, or 256 MiB. PCRE2 applies this and the depth limit
// to the interpreter, not to the compiled matcher.
constexpr std::uint32_t kHeapLimitKib = 256 * 1024;
// The compiled matcher's own stack: grows from the first size up to the second.
constexpr std::size_t kJitStackStart = 64 * 1024;
// In bytes, 32 MiB. A match that outgrows it ends with a PCRE2 error that Search turns into
// ThrowLimit.
constexpr std::size_t kJitStackMax = 32 * 1024 * 1024;

PCRE2_SPTR16 Units(const std::u16string& text) { return reinterpret_cast<PCRE2_SPTR16>(text.data()); }

[[noreturn]] void ThrowLimit() {
  throw ScriptError(errors::kOutOfStack, u"Out of stack space: the regular expression needs more backtracking than allowed");
}

}  // namespace

// A compiled pattern with the context that runs it under the limits above.
class CompiledPattern {
 public:
  // Builds what a search needs or throws; members already filled are freed by their deleters when
  // a later step throws. The compile context is needed only until pcre2_compile_16 returns, so it
  // stays local.
  CompiledPattern(const CString& pattern, std::uint32_t options) : pattern_(pattern), options_(options) {
    std::unique_ptr<pcre2_compile_context_16, decltype(&pcre2_compile_context_free_16)> compile_context(
        pcre2_compile_context_create_16(nullptr), pcre2_compile_context_free_16);
    if (!compile_context) Throw(errors::kOutOfMemory);
    // A line ends at LF only, as in the language's own matcher: '.' also matches CR.
    pcre2_set_newline_16(compile_context.get(), PCRE2_NEWLINE_LF);
    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    code_.reset(pcre2_compile_16(Units(pattern.Str()), pattern.Str().size(), options, &error_code, &error_offset,
                                 compile_context.get()));
    if (!code_) Throw(errors::kRegExpSyntax);
    // Without the compiled matcher the interpreter runs, under the same limits.
    jit_ = pcre2_jit_compile_16(code_.get(), PCRE2_JIT_COMPLETE) == 0;
    pcre2_pattern_info_16(code_.get(), PCRE2_INFO_CAPTURECOUNT, &group_count_);
    match_context_.reset(pcre2_match_context_create_16(nullptr));
    if (!match_context_) Throw(errors::kOutOfMemory);
    // The limits sit in the match context and hold for each single search, not for a whole Global
    // run.
    pcre2_set_match_limit_16(match_context_.get(), kMatchLimit);
    pcre2_set_depth_limit_16(match_context_.get(), kDepthLimit);
    pcre2_set_heap_limit_16(match_context_.get(), kHeapLimitKib);
    if (jit_) {
      jit_stack_.reset(pcre2_jit_stack_create_16(kJitStackStart, kJitStackMax, nullptr));
      // With a null callback PCRE2 takes the third argument as the stack itself. Only one match
      // may use a stack at a time, so one CompiledPattern must not search on two threads at once.
      if (jit_stack_) pcre2_jit_stack_assign_16(match_context_.get(), nullptr, jit_stack_.get());
    }
  }

  // Global is not among the options, so switching it keeps the compiled pattern.
  bool Matches(const CString& pattern, std::uint32_t options) const { return options == options_ && pattern == pattern_; }
  std::uint32_t GroupCount() const { return group_count_; }

  // Searches text from offset; the match's offsets (2 per group, group 0 first, unset ones
  // PCRE2_UNSET) are in data, or nothing was found.
  bool Search(const std::u16string& text, std::size_t offset, pcre2_match_data_16* data) const {
    // The whole text goes in with a start offset, not a shortened copy, so ^ and look-behind still
    // see what comes before: ^a over aa matches at 0 and not again at 1. PCRE2 uses the compiled
    // matcher by itself when there is one.
    int result = pcre2_match_16(code_.get(), Units(text), text.size(), offset, 0, data, match_context_.get());
    if (result >= 0) return true;
    if (result == PCRE2_ERROR_NOMATCH) return false;
    // This is a failed allocation; going over the heap limit has its own code and ends in
    // ThrowLimit like the other limits.
    if (result == PCRE2_ERROR_NOMEMORY) Throw(errors::kOutOfMemory);
    ThrowLimit();
  }

  std::unique_ptr<pcre2_match_data_16, decltype(&pcre2_match_data_free_16)> NewMatchData() const {
    std::unique_ptr<pcre2_match_data_16, decltype(&pcre2_match_data_free_16)> data(
        pcre2_match_data_create_from_pattern_16(code_.get(), nullptr), pcre2_match_data_free_16);
    if (!data) Throw(errors::kOutOfMemory);
    return data;
  }

 private:
  CString pattern_;
  std::uint32_t options_;
  std::unique_ptr<pcre2_code_16, decltype(&pcre2_code_free_16)> code_{nullptr, pcre2_code_free_16};
  std::unique_ptr<pcre2_match_context_16, decltype(&pcre2_match_context_free_16)> match_context_{nullptr, pcre2_match_context_free_16};
  std::unique_ptr<pcre2_jit_stack_16, decltype(&pcre2_jit_stack_free_16)> jit_stack_{nullptr, pcre2_jit_stack_free_16};
  std::uint32_t group_count_ = 0;
  bool jit_ = false;
};

namespace {

// Every match of one search as offsets into the subject; Match objects are made when asked
// for, so a million empty matches cost offsets, not objects.
struct MatchList {
  std::shared_ptr<const CString> subject;
  std::size_t stride = 2;                // offsets per match: start and end of each group
  std::vector<std::int32_t> offsets;     // -1 for a group that took no part; texts stay below 2^31 units

  std::size_t Count() const { return offsets.size() / stride; }
  const std::int32_t* At(std::size_t match_idx) const { return offsets.data() + match_idx * stride; }
};

// Runs the search over the subject: once, or over all of it with Global. An empty match
// moves the next search one unit on, as the language's matcher does.
template <typename OnMatch>
void ForEachMatch(const CompiledPattern& compiled, const std::u16string& text, bool global, OnMatch on_match) {
  // One buffer serves the whole loop, so on_match must take what it needs from found before the
  // next search overwrites it.
  auto data = compiled.NewMatchData();
  std::size_t offset = 0;
  // An offset equal to the size is still searched, so an empty match at the very end counts: x*
  // over ab matches at 0, 1 and 2, and offset 3 ends the loop.
  while (offset <= text.size() && compiled.Search(text, offset, data.get())) {
    const PCRE2_SIZE* found = pcre2_get_ovector_pointer_16(data.get());
    on_match(found);
    if (!global) return;
    // Starting again at the same place after an empty match would never end. For a* over baac the
    // offsets run 0, 1, 3, 4, then 5 stops the loop; the matches are empty, aa, empty, empty.
    offset = found[1] == found[0] ? found[1] + 1 : found[1];
  }
}

// A negative start marks a group that took no part and gives an empty string. The end is
// exclusive: 1 and 3 over hello give el.
CString Slice(const std::u16string& text, std::int32_t start, std::int32_t end) {
  if (start < 0) return CString();
  return CString(std::u16string_view(text).substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

// The groups of one match, counted from 0 although the pattern counts from 1: Item(0) is what $1
// names. A group that took no part is an empty Variant and still counts.
class SubMatchesObject : public core::DispatchObject<SubMatchesObject> {
 public:
  explicit SubMatchesObject(std::vector<Variant> items) : items_(std::move(items)) {}
  static const core::MemberTable<SubMatchesObject>& Members() {
    static const auto table =
        core::MemberTable<SubMatchesObject>()
            .Property(u"Count", [](SubMatchesObject& l, Args) { return Variant(static_cast<std::int32_t>(l.items_.size())); })
            .Property(u"Item", [](SubMatchesObject& l, Args args) {
              core::RequireArgs(args, 1, 1);
              std::int32_t index = ToLong(args[0]);
              if (index < 0 || index >= static_cast<std::int32_t>(l.items_.size())) Throw(errors::kInvalidCall);
              return l.items_[static_cast<std::size_t>(index)];
            })
            .Default(u"Item");
    return table;
  }
  CString TypeName() const override { return u"ISubMatches"; }
  std::unique_ptr<core::Enumerator> NewEnum() override { return EnumerateValues(items_); }

 private:
  std::vector<Variant> items_;
};

class MatchObject : public core::DispatchObject<MatchObject> {
 public:
  // Copies its texts out of the list, so the object holds no reference to the list or the subject.
  MatchObject(const MatchList& list, std::size_t match_idx) {
    const std::u16string& text = list.subject->Str();
    const std::int32_t* at = list.At(match_idx);
    value_ = Slice(text, at[0], at[1]);
    first_index_ = at[0];
    std::vector<Variant> groups;
    for (std::size_t group = 1; group < list.stride / 2; ++group) {
      // A group that took no part differs from one that matched nothing: the first gives an empty
      // Variant, the second a string of length zero.
      groups.push_back(at[2 * group] < 0 ? Variant() : Variant(Slice(text, at[2 * group], at[2 * group + 1])));
    }
    sub_matches_ = std::make_shared<SubMatchesObject>(std::move(groups));
  }
  static const core::MemberTable<MatchObject>& Members() {
    static const auto table =
        core::MemberTable<MatchObject>()
            .Property(u"Value", [](MatchObject& m, Args) { return Variant(m.value_); })
            .Property(u"FirstIndex", [](MatchObject& m, Args) { return Variant(m.first_index_); })
            .Property(u"Length", [](MatchObject& m, Args) { return Variant(m.value_.GetLength()); })
            .Property(u"SubMatches", [](MatchObject& m, Args args) {
              // With an argument the call goes on to the default member of the sub-matches, so
              // SubMatches(0) is Item(0); without one the object itself is returned.
              if (args.empty()) return Variant(std::static_pointer_cast<core::Dispatch>(m.sub_matches_));
              return m.sub_matches_->Invoke(core::kDispIdValue, core::InvokeKind::PropertyGet, args);
            })
            .Default(u"Value");
    return table;
  }
  CString TypeName() const override { return u"IMatch2"; }

 private:
  CString value_;
  std::int32_t first_index_ = 0;
  std::shared_ptr<SubMatchesObject> sub_matches_;
};

Variant MakeMatch(const MatchList& list, std::size_t match_idx) {
  return Variant(std::static_pointer_cast<core::Dispatch>(std::make_shared<MatchObject>(list, match_idx)));
}

class MatchEnumerator : public core::Enumerator {
 public:
  explicit MatchEnumerator(std::shared_ptr<const MatchList> list) : list_(std::move(list)) {}
  // Leaves item alone once the matches run out. The shared list keeps the offsets alive even if
  // the collection is gone.
  bool Next(Variant& item) override {
    if (next_ >= list_->Count()) return false;
    item = MakeMatch(*list_, next_++);
    return true;
  }

 private:
  std::shared_ptr<const MatchList> list_;
  std::size_t next_ = 0;
};

class MatchCollection : public core::DispatchObject<MatchCollection> {
 public:
  explicit MatchCollection(std::shared_ptr<const MatchList> list) : list_(std::move(list)) {}
  static const core::MemberTable<MatchCollection>& Members() {
    static const auto table =
        core::MemberTable<MatchCollection>()
            .Property(u"Count", [](MatchCollection& c, Args) { return Variant(static_cast<std::int32_t>(c.list_->Count())); })
            .Property(u"Item", [](MatchCollection& c, Args args) {
              core::RequireArgs(args, 1, 1);
              return MakeMatch(*c.list_, Index(*c.list_, args[0]));
            })
            .Default(u"Item");
    return table;
  }
  // Reads the text straight from the offsets without building a MatchObject and its groups. The
  // cast is unchecked, so self must be a MatchCollection; the index rules are those of Item.
  static Variant ItemValue(core::Dispatch& self, const Variant& key) {
    const MatchList& list = *static_cast<MatchCollection&>(self).list_;
    const std::int32_t* at = list.At(Index(list, key));
    return Variant(Slice(list.subject->Str(), at[0], at[1]));
  }
  CString TypeName() const override { return u"IMatchCollection2"; }
  std::unique_ptr<core::Enumerator> NewEnum() override { return std::make_unique<MatchEnumerator>(list_); }

 private:
  // Counts from 0: with three matches, 0 to 2 pass, while 3 and -1 raise an error.
  static std::size_t Index(const MatchList& list, const Variant& key) {
    const std::int32_t index = ToLong(key);
    if (index < 0 || static_cast<std::size_t>(index) >= list.Count()) Throw(errors::kInvalidCall);
    return static_cast<std::size_t>(index);
  }

  std::shared_ptr<const MatchList> list_;
};

}  // namespace

std::pair<const void*, ItemValueReader> MatchesItemValueReader() { return {&MatchCollection::Members(), MatchCollection::ItemValue}; }

namespace {

Variant Execute(RegExpObject& regexp, const CString& input) {
  const CompiledPattern& compiled = regexp.Compiled();
  auto list = std::make_shared<MatchList>();
  list->subject = std::make_shared<const CString>(input);
  // Two offsets per group with group 0 included: a pattern with two groups has a stride of 6.
  list->stride = 2 * (compiled.GroupCount() + 1);
  ForEachMatch(compiled, input.Str(), regexp.global, [&](const PCRE2_SIZE* found) {
    for (std::size_t idx = 0; idx < list->stride; ++idx) {
      // PCRE2_UNSET is the largest size value, so it is mapped by hand to -1, the mark that Slice
      // and MatchObject test for.
      list->offsets.push_back(found[idx] == PCRE2_UNSET ? -1 : static_cast<std::int32_t>(found[idx]));
    }
  });
  // No match still gives a collection, with a Count of 0.
  return Variant(std::static_pointer_cast<core::Dispatch>(std::make_shared<MatchCollection>(std::move(list))));
}

// The group a "$n" or "$nn" names, and how many digits name it; a number beyond the
// pattern's groups is no reference, so "$3" of a two-group pattern stays text.
std::optional<std::pair<std::size_t, std::size_t>> GroupReference(const std::u16string& text, std::size_t digit_at, std::uint32_t groups) {
  auto digit = [&](std::size_t at) -> int {
    return at < text.size() && text[at] >= u'0' && text[at] <= u'9' ? text[at] - u'0' : -1;
  };
  int first = digit(digit_at);
  if (first < 0) return std::nullopt;
  int second = digit(digit_at + 1);
  // Two digits are tried first. $12 is group 12 if the pattern has that many; with 5 groups it is
  // group 1 followed by the text 2. $01 is group 1, and $00 names nothing.
  if (second >= 0) {
    std::size_t two = static_cast<std::size_t>(first * 10 + second);
    if (two >= 1 && two <= groups) return std::make_pair(two, std::size_t{2});
  }
  if (first >= 1 && static_cast<std::uint32_t>(first) <= groups) return std::make_pair(static_cast<std::size_t>(first), std::size_t{1});
  return std::nullopt;
}

// Appends the replacement with $1..$99, $&, $`, $' and $$ filled in from one match.
void AppendReplacement(std::u16string& out, const std::u16string& replacement, const std::u16string& subject,
                       const PCRE2_SIZE* found, std::uint32_t groups) {
  auto append_range = [&](PCRE2_SIZE start, PCRE2_SIZE end) {
    if (start != PCRE2_UNSET) out.append(subject, start, end - start);
  };
  for (std::size_t idx = 0; idx < replacement.size(); ++idx) {
    char16_t ch = replacement[idx];
    if (ch != u'$' || idx + 1 >= replacement.size()) {
      out.push_back(ch);
      continue;
    }
    char16_t next = replacement[idx + 1];
    if (next == u'$') {
      out.push_back(u'$');
    } else if (next == u'&') {
      append_range(found[0], found[1]);
    } else if (next == u'`') {
      // From the start of the subject, not from the end of the previous match.
      append_range(0, found[0]);
    } else if (next == u'\'') {
      append_range(found[1], subject.size());
    } else if (auto group = GroupReference(replacement, idx + 1, groups)) {
      append_range(found[2 * group->first], found[2 * group->first + 1]);
      // Moves to the last digit, and the loop's own step passes it: for $12 at 0, idx becomes 2
      // and then 3.
      idx += group->second;
      continue;
    } else {
      // Only the $ is written here; the character after it gets its own turn, so $x stays $x.
      out.push_back(ch);
      continue;
    }
    ++idx;
  }
}

Variant Replace(RegExpObject& regexp, const CString& input, const CString& replacement) {
  const CompiledPattern& compiled = regexp.Compiled();
  const std::u16string& text = input.Str();
  std::u16string result;
  std::size_t copied = 0;
  ForEachMatch(compiled, text, regexp.global, [&](const PCRE2_SIZE* found) {
    // copied is the end of the last match. For a1b2, \d and # under Global: a and # go out and
    // copied is 2, then b and # and copied is 4, giving a#b#.
    result.append(text, copied, found[0] - copied);
    AppendReplacement(result, replacement.Str(), text, found, compiled.GroupCount());
    copied = found[1];
  });
  // Appends what follows the last match; with no match at all that is the whole input.
  result.append(text, copied, std::u16string::npos);
  return Variant(CString(std::move(result)));
}

// A Boolean replacement goes in as its number, "-1" or "0", as the object converts its text.
CString ReplacementText(const Variant& replacement) {
  if (replacement.Type() == core::VarType::Bool) return replacement.GetBool() ? u"-1" : u"0";
  return ToStrOrEmpty(replacement);
}

bool Test(RegExpObject& regexp, const CString& input) {
  const CompiledPattern& compiled = regexp.Compiled();
  auto data = compiled.NewMatchData();
  // One search from the start decides, whatever Global says, and no position is kept between
  // calls.
  return compiled.Search(input.Str(), 0, data.get());
}

}  // namespace

RegExpObject::RegExpObject() = default;
RegExpObject::~RegExpObject() = default;

const CompiledPattern& RegExpObject::Compiled() {
  // JavaScript's escapes (\uXXXX, \xXX), [^] for any character, a $ that ends the text only
  // and a back reference to a group that took no part matching nothing.
  std::uint32_t options = PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_UNSET_BACKREF;
  if (ignore_case) options |= PCRE2_CASELESS;
  // PCRE2 ignores PCRE2_DOLLAR_ENDONLY when PCRE2_MULTILINE is set, so $ then also matches before
  // each LF.
  if (multi_line) options |= PCRE2_MULTILINE;
  // If the constructor throws, compiled_ keeps the previous pattern, which fails Matches again
  // next time, so the error repeats until the settings change. The returned reference holds until
  // a call finds different settings.
  if (!compiled_ || !compiled_->Matches(pattern, options)) compiled_ = std::make_shared<CompiledPattern>(pattern, options);
  return *compiled_;
}

// A setter only converts and stores, so several settings can change at the cost of one compile at
// the next use.
const core::MemberTable<RegExpObject>& RegExpObject::Members() {
  static const auto table =
      core::MemberTable<RegExpObject>()
          .Property(u"Pattern", [](RegExpObject& r, Args) { return Variant(r.pattern); },
                    [](RegExpObject& r, Args, const Variant& value) { r.pattern = ToStrOrEmpty(value); })
          .Property(u"IgnoreCase", [](RegExpObject& r, Args) { return Variant(r.ignore_case); },
                    [](RegExpObject& r, Args, const Variant& value) { r.ignore_case = ToBool(value); })
          .Property(u"Global", [](RegExpObject& r, Args) { return Variant(r.global); },
                    [](RegExpObject& r, Args, const Variant& value) { r.global = ToBool(value); })
          .Property(u"MultiLine", [](RegExpObject& r, Args) { return Variant(r.multi_line); },
                    [](RegExpObject& r, Args, const Variant& value) { r.multi_line = ToBool(value); })
          .Method(u"Test", [](RegExpObject& r, Args args) {
            core::RequireArgs(args, 1, 1);
            return Variant(Test(r, ToStrOrEmpty(args[0])));
          })
          .Method(u"Execute", [](RegExpObject& r, Args args) {
            core::RequireArgs(args, 1, 1);
            return Execute(r, ToStrOrEmpty(args[0]));
          })
          .Method(u"Replace", [](RegExpObject& r, Args args) {
            core::RequireArgs(args, 2, 2);
            return Replace(r, ToStrOrEmpty(args[0]), ReplacementText(args[1]));
          });
  return table;
}

}  // namespace pelmaris::script
