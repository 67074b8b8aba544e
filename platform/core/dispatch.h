#pragma once
// How C++ objects appear to scripts: members found by name (ignoring case), called with
// arguments as methods or property gets/puts, an optional default member (id 0) and an
// optional enumeration for For Each. Objects are shared through std::shared_ptr; a null
// pointer in an Object variant is Nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/core/variant.h"

namespace pelmaris::core {

using DispId = std::int32_t;
inline constexpr DispId kDispIdValue = 0;     // the default member
inline constexpr DispId kDispIdUnknown = -1;  // no member of that name

enum class InvokeKind { Method, PropertyGet, PropertyPut, PropertyPutRef };

// Error numbers scripts see in Err.Number for the usual object faults.
namespace dispatch_errors {
inline constexpr std::int32_t kInvalidCall = 5;           // "Invalid procedure call or argument"
inline constexpr std::int32_t kSubscriptOutOfRange = 9;   // "Subscript out of range"
inline constexpr std::int32_t kTypeMismatch = 13;         // "Type mismatch"
inline constexpr std::int32_t kCannotCreate = 429;        // "ActiveX component can't create object"
inline constexpr std::int32_t kNotSupported = 438;        // "Object doesn't support this property or method"
inline constexpr std::int32_t kWrongArgCount = 450;       // "Wrong number of arguments or invalid property assignment"
inline constexpr std::int32_t kNotEnumerable = 451;       // "Object not a collection"
}  // namespace dispatch_errors

// Thrown by an object's member; the script host turns it into a run-time error (Err.Number,
// Err.Description, Err.Source). number is either a language error number (above) or an
// HRESULT-style negative code, as data providers report.
class DispatchError : public std::runtime_error {
 public:
  DispatchError(std::int32_t number, CString description, CString source = CString());
  std::int32_t Number() const { return number_; }
  const CString& Description() const { return description_; }
  const CString& Source() const { return source_; }

 private:
  std::int32_t number_;
  CString description_;
  CString source_;
};

// Yields the items of a collection one by one for For Each.
class Enumerator {
 public:
  virtual ~Enumerator() = default;
  // Stores the next item in item and returns true; false at the end.
  virtual bool Next(Variant& item) = 0;
};

class Dispatch : public std::enable_shared_from_this<Dispatch> {
 public:
  Dispatch() = default;
  virtual ~Dispatch() = default;

  // The class name TypeName() shows, e.g. "Recordset".
  virtual CString TypeName() const = 0;
  // Id of the member with this name (any case), or kDispIdUnknown.
  virtual DispId GetIdOfName(const CString& name) = 0;
  // Calls a member. Arguments come in source order; for property puts the assigned value is
  // the last element. Arguments are the caller's copies; a member fills a by-reference
  // argument (an output such as ADO's RecordsAffected) by storing into its element, which
  // the script host then writes back to a variable the script passed. Members leave every
  // other argument as it came (never move from one). Errors throw DispatchError.
  virtual Variant Invoke(DispId id, InvokeKind kind, std::span<Variant> args) = 0;
  // An enumeration of the items, or nullptr when this object is not a collection.
  virtual std::unique_ptr<Enumerator> NewEnum() { return nullptr; }
  // Non-null when every object returning the same key maps names to the same ids, so a caller
  // may cache ids per call site. Objects whose members vary per instance return nullptr.
  // Stored, not computed: script loops ask for it on every member call.
  const void* MemberTableKey() const { return member_table_key_; }

 protected:
  explicit Dispatch(const void* member_table_key) : member_table_key_(member_table_key) {}

 private:
  const void* member_table_key_ = nullptr;
};

// Lower-cases a member name for lookup (ASCII and Latin-1 letters).
std::u16string FoldMemberName(std::u16string_view name);

// The members of one class, built once and shared by all its instances. Members are looked
// up ignoring case; the default member answers id 0.
//
//   const MemberTable<Stream>& Stream::Members() {
//     static const auto table = MemberTable<Stream>()
//         .Method(u"Write", [](Stream& s, Args args) { s.Write(args); return Variant(); })
//         .Property(u"Size", [](Stream& s, Args) { return Variant(s.Size()); })
//         .Property(u"Item", getter, setter).Default(u"Item");
//     return table;
//   }
template <class T>
class MemberTable {
 public:
  using Args = std::span<Variant>;
  using Getter = std::function<Variant(T&, Args)>;
  using Setter = std::function<void(T&, Args, const Variant&)>;

  // A method and a read-only property are the same to a script: both are called with
  // the arguments given.
  MemberTable&& Method(std::u16string_view name, Getter call) && { return std::move(Add(name, std::move(call), nullptr)); }
  MemberTable&& Property(std::u16string_view name, Getter get, Setter put = nullptr) && {
    return std::move(Add(name, std::move(get), std::move(put)));
  }
  MemberTable&& Default(std::u16string_view name) && {
    default_id_ = Find(name);
    return std::move(*this);
  }

  DispId Find(std::u16string_view name) const {
    auto found = ids_.find(FoldMemberName(name));
    return found == ids_.end() ? kDispIdUnknown : found->second;
  }

  Variant Invoke(T& self, DispId id, InvokeKind kind, Args args) const {
    if (id == kDispIdValue) id = default_id_;
    if (id <= 0 || id > static_cast<DispId>(members_.size())) {
      throw DispatchError(dispatch_errors::kNotSupported, u"Object doesn't support this property or method");
    }
    const Member& member = members_[id - 1];
    if (kind == InvokeKind::PropertyPut || kind == InvokeKind::PropertyPutRef) {
      if (!member.put || args.empty()) {
        throw DispatchError(dispatch_errors::kWrongArgCount, u"Wrong number of arguments or invalid property assignment");
      }
      member.put(self, args.first(args.size() - 1), args.back());
      return Variant();
    }
    return member.get(self, args);
  }

 private:
  struct Member {
    Getter get;
    Setter put;
  };

  MemberTable& Add(std::u16string_view name, Getter get, Setter put) {
    members_.push_back({std::move(get), std::move(put)});
    ids_[FoldMemberName(name)] = static_cast<DispId>(members_.size());
    return *this;
  }

  std::vector<Member> members_;
  std::unordered_map<std::u16string, DispId> ids_;
  DispId default_id_ = kDispIdUnknown;
};

// Base for objects whose members come from a static MemberTable: T provides
// `static const MemberTable<T>& Members();` and `CString TypeName() const override`.
template <class T>
class DispatchObject : public Dispatch {
 public:
  DispatchObject() : Dispatch(&T::Members()) {}
  DispId GetIdOfName(const CString& name) override { return members_->Find(name.Str()); }
  Variant Invoke(DispId id, InvokeKind kind, std::span<Variant> args) override {
    return members_->Invoke(static_cast<T&>(*this), id, kind, args);
  }
 private:
  // Looked up once per object: T::Members() pays a guard check on every call, and member
  // calls are the hot path of script loops.
  const MemberTable<T>* members_ = static_cast<const MemberTable<T>*>(MemberTableKey());
};

// Checks the number of arguments a member got; throws the language's error otherwise.
void RequireArgs(std::span<Variant> args, std::size_t min_count, std::size_t max_count);

}  // namespace pelmaris::core
