#include "platform/script/sqldmo_object.h"

#include <mutex>

#include "platform/script/builtin_impl.h"
#include "platform/script/wscript_object.h"

namespace pelmaris::script {
namespace {

using Args = std::span<core::Variant>;

struct SearchSlot {
  std::mutex mutex;
  SqlServerSearch search;
};

SearchSlot& TheSearch() {
  static SearchSlot slot;
  return slot;
}

// SQL-DMO's NameList: Item counts from 1.
class NameList : public core::DispatchObject<NameList> {
 public:
  explicit NameList(std::vector<CString> names) : names_(std::move(names)) {}
  static const core::MemberTable<NameList>& Members() {
    static const auto table =
        core::MemberTable<NameList>()
            .Property(u"Count", [](NameList& list, Args) { return core::Variant(static_cast<std::int32_t>(list.names_.size())); })
            .Method(u"Item", [](NameList& list, Args args) -> core::Variant {
              core::RequireArgs(args, 1, 1);
              const std::int32_t index = ToLong(DefaultValue(args[0]));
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

std::vector<CString> FindServers() {
  SqlServerSearch search;
  {
    std::lock_guard lock(TheSearch().mutex);
    search = TheSearch().search;
  }
  return search ? search() : std::vector<CString>();
}

}  // namespace

void SetSqlServerSearch(SqlServerSearch search) {
  std::lock_guard lock(TheSearch().mutex);
  TheSearch().search = std::move(search);
}

const core::MemberTable<SqlDmoApplication>& SqlDmoApplication::Members() {
  static const auto table = core::MemberTable<SqlDmoApplication>()
                                .Method(u"ListAvailableSQLServers", [](SqlDmoApplication&, Args) {
                                  return core::Variant(std::static_pointer_cast<core::Dispatch>(std::make_shared<NameList>(FindServers())));
                                })
                                .Property(u"Name", [](SqlDmoApplication&, Args) { return core::Variant(u"SQL-DMO"); });
  return table;
}

}  // namespace pelmaris::script
