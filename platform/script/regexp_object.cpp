#include "platform/script/regexp_object.h"

#include <regex>

#include "platform/core/text_codec.h"
#include "platform/script/builtin_impl.h"
#include "platform/script/wscript_object.h"

namespace pelmaris::script {
namespace {

using Args = std::span<core::Variant>;
using core::Variant;

// Text as UTF-32 for the matcher, with the UTF-16 offset of every code point.
struct WideText {
  explicit WideText(const CString& text) : wide(core::Utf16ToWide(text.Str())) {
    offsets.reserve(wide.size() + 1);
    std::int32_t offset = 0;
    for (wchar_t ch : wide) {
      offsets.push_back(offset);
      offset += ch > 0xFFFF ? 2 : 1;
    }
    offsets.push_back(offset);
  }
  std::wstring wide;
  std::vector<std::int32_t> offsets;
};

CString Narrow(const std::wstring& text) { return CString(core::WideToUtf16(text)); }

std::wregex Compile(const RegExpObject& regexp) {
  auto flags = std::regex_constants::ECMAScript;
  if (regexp.ignore_case) flags |= std::regex_constants::icase;
  if (regexp.multi_line) flags |= std::regex_constants::multiline;
  try {
    return std::wregex(core::Utf16ToWide(regexp.pattern.Str()), flags);
  } catch (const std::regex_error&) {
    Throw(errors::kRegExpSyntax);
  }
}

// A read-only list with Count, Item and For Each.
class ListObject : public core::DispatchObject<ListObject> {
 public:
  ListObject(CString type_name, std::vector<Variant> items) : type_name_(std::move(type_name)), items_(std::move(items)) {}
  static const core::MemberTable<ListObject>& Members() {
    static const auto table =
        core::MemberTable<ListObject>()
            .Property(u"Count", [](ListObject& l, Args) { return Variant(static_cast<std::int32_t>(l.items_.size())); })
            .Property(u"Item", [](ListObject& l, Args args) {
              core::RequireArgs(args, 1, 1);
              std::int32_t index = ToLong(args[0]);
              if (index < 0 || index >= static_cast<std::int32_t>(l.items_.size())) Throw(errors::kInvalidCall);
              return l.items_[static_cast<std::size_t>(index)];
            })
            .Default(u"Item");
    return table;
  }
  CString TypeName() const override { return type_name_; }
  std::unique_ptr<core::Enumerator> NewEnum() override { return EnumerateValues(items_); }

 private:
  CString type_name_;
  std::vector<Variant> items_;
};

class MatchObject : public core::DispatchObject<MatchObject> {
 public:
  MatchObject(CString value, std::int32_t first_index, std::vector<Variant> groups)
      : value_(std::move(value)), first_index_(first_index),
        sub_matches_(std::make_shared<ListObject>(u"ISubMatches", std::move(groups))) {}
  static const core::MemberTable<MatchObject>& Members() {
    static const auto table =
        core::MemberTable<MatchObject>()
            .Property(u"Value", [](MatchObject& m, Args) { return Variant(m.value_); })
            .Property(u"FirstIndex", [](MatchObject& m, Args) { return Variant(m.first_index_); })
            .Property(u"Length", [](MatchObject& m, Args) { return Variant(m.value_.GetLength()); })
            .Property(u"SubMatches", [](MatchObject& m, Args args) {
              if (args.empty()) return Variant(std::static_pointer_cast<core::Dispatch>(m.sub_matches_));
              return m.sub_matches_->Invoke(core::kDispIdValue, core::InvokeKind::PropertyGet, args);
            })
            .Default(u"Value");
    return table;
  }
  CString TypeName() const override { return u"IMatch2"; }

 private:
  CString value_;
  std::int32_t first_index_;
  std::shared_ptr<ListObject> sub_matches_;
};

Variant Execute(RegExpObject& regexp, const CString& input) {
  std::wregex pattern = Compile(regexp);
  WideText text(input);
  std::vector<Variant> matches;
  for (auto it = std::wsregex_iterator(text.wide.begin(), text.wide.end(), pattern); it != std::wsregex_iterator(); ++it) {
    const std::wsmatch& match = *it;
    std::vector<Variant> groups;
    for (std::size_t group = 1; group < match.size(); ++group) {
      groups.push_back(match[group].matched ? Variant(Narrow(match[group].str())) : Variant());
    }
    std::int32_t first = text.offsets[static_cast<std::size_t>(match.position(0))];
    matches.push_back(Variant(std::static_pointer_cast<core::Dispatch>(std::make_shared<MatchObject>(Narrow(match.str(0)), first, std::move(groups)))));
    if (!regexp.global) break;
  }
  return Variant(std::static_pointer_cast<core::Dispatch>(std::make_shared<ListObject>(u"IMatchCollection2", std::move(matches))));
}

Variant Replace(RegExpObject& regexp, const CString& input, const CString& replacement) {
  std::wregex pattern = Compile(regexp);
  auto flags = regexp.global ? std::regex_constants::format_default : std::regex_constants::format_first_only;
  std::wstring result = std::regex_replace(core::Utf16ToWide(input.Str()), pattern, core::Utf16ToWide(replacement.Str()), flags);
  return Variant(Narrow(result));
}

}  // namespace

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
            std::wstring text = core::Utf16ToWide(ToStrOrEmpty(args[0]).Str());
            return Variant(std::regex_search(text, Compile(r)));
          })
          .Method(u"Execute", [](RegExpObject& r, Args args) {
            core::RequireArgs(args, 1, 1);
            return Execute(r, ToStrOrEmpty(args[0]));
          })
          .Method(u"Replace", [](RegExpObject& r, Args args) {
            core::RequireArgs(args, 2, 2);
            return Replace(r, ToStrOrEmpty(args[0]), ToStrOrEmpty(args[1]));
          });
  return table;
}

}  // namespace pelmaris::script
