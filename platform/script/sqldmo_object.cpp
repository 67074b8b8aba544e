/*
 * Gives scripts an object whose server listing runs the stored search anew on each call and wraps
 * the names found in a separate list object, which scripts can count, index or enumerate.
 */
#include "platform/script/sqldmo_object.h"

#include "platform/script/builtin_impl.h"
#include "platform/script/wscript_object.h"

namespace pelmaris::script {
namespace {

using Args = std::span<core::Variant>;

// SQL-DMO's NameList: Item counts from 1.
class NameList : public core::DispatchObject<NameList> {
 public:
  explicit NameList(std::vector<CString> names) : names_(std::move(names)) {}
  static const core::MemberTable<NameList>& Members() {
    // Built on the first call and shared by all lists, so the handlers capture nothing and get
    // their list as a parameter.
    static const auto table =
        core::MemberTable<NameList>()
            .Property(u"Count", [](NameList& list, Args) { return core::Variant(static_cast<std::int32_t>(list.names_.size())); })
            .Method(u"Item", [](NameList& list, Args args) -> core::Variant {
              core::RequireArgs(args, 1, 1);
              const std::int32_t index = ToLong(args[0]);
              // Must precede the subtraction below: with three names, 1 to 3 read slots 0 to 2,
              // while 0 and 4 raise the error, as every index does on an empty list.
              if (index < 1 || index > static_cast<std::int32_t>(list.names_.size())) Throw(errors::kSubscriptOutOfRange);
              return core::Variant(list.names_[index - 1]);
            })
            .Default(u"Item");
    return table;
  }
  CString TypeName() const override { return u"NameList"; }
  std::unique_ptr<core::Enumerator> NewEnum() override {
    return EnumerateValues(std::vector<core::Variant>(names_.begin(), names_.end()));
  }

 private:
  std::vector<CString> names_;
};

}  // namespace

const core::MemberTable<SqlDmoApplication>& SqlDmoApplication::Members() {
  static const auto table = core::MemberTable<SqlDmoApplication>()
                                .Method(u"ListAvailableSQLServers", [](SqlDmoApplication& self, Args) {
                                  // Calling an empty std::function would throw
                                  // std::bad_function_call, hence the test.
                                  std::vector<CString> names = self.search_ ? self.search_() : std::vector<CString>();
                                  // The list owns its names and keeps no link to this object.
                                  return core::Variant(std::static_pointer_cast<core::Dispatch>(std::make_shared<NameList>(std::move(names))));
                                })
                                .Property(u"Name", [](SqlDmoApplication&, Args) { return core::Variant(u"SQL-DMO"); });
  return table;
}

}  // namespace pelmaris::script
