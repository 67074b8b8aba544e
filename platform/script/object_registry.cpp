#include "platform/script/object_registry.h"

#include <mutex>
#include <unordered_map>

namespace pelmaris::script {
namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_map<std::u16string, ObjectFactory> factories;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

void RegisterProgId(const CString& prog_id, ObjectFactory factory) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.factories[core::FoldMemberName(prog_id.Str())] = std::move(factory);
}

std::shared_ptr<core::Dispatch> CreateRegisteredObject(const CString& prog_id) {
  ObjectFactory factory;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto found = registry.factories.find(core::FoldMemberName(prog_id.Str()));
    if (found == registry.factories.end()) return nullptr;
    factory = found->second;
  }
  return factory();
}

}  // namespace pelmaris::script
