#include "platform/script/sqldmo_object.h"

#include "platform/script/builtin_impl.h"
#include "platform/script/wscript_object.h"

namespace pelmaris::script {
namespace {

using Args = std::span<core::Variant>;

class EmptyNameList : public core::DispatchObject<EmptyNameList> {
 public:
  static const core::MemberTable<EmptyNameList>& Members() {
    static const auto table = core::MemberTable<EmptyNameList>()
                                  .Property(u"Count", [](EmptyNameList&, Args) { return core::Variant(0); })
                                  .Method(u"Item", [](EmptyNameList&, Args) -> core::Variant { Throw(errors::kSubscriptOutOfRange); })
                                  .Default(u"Item");
    return table;
  }
  CString TypeName() const override { return u"NameList"; }
  std::unique_ptr<core::Enumerator> NewEnum() override { return EnumerateValues({}); }
};

}  // namespace

const core::MemberTable<SqlDmoApplication>& SqlDmoApplication::Members() {
  static const auto table = core::MemberTable<SqlDmoApplication>()
                                .Method(u"ListAvailableSQLServers", [](SqlDmoApplication&, Args) {
                                  return core::Variant(std::static_pointer_cast<core::Dispatch>(std::make_shared<EmptyNameList>()));
                                })
                                .Property(u"Name", [](SqlDmoApplication&, Args) { return core::Variant(u"SQL-DMO"); });
  return table;
}

}  // namespace pelmaris::script
