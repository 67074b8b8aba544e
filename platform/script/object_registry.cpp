#include "platform/script/object_registry.h"

#include <mutex>
#include <unordered_map>

#include "platform/script/host_objects.h"

namespace pelmaris::script {
namespace {

// Born holding the host's own objects: a layer's registration replaces them whenever it runs,
// so no caller has to register the host first.
struct Registry {
  Registry() {
    for (auto& [prog_id, factory] : HostObjectFactories()) {
      factories[core::FoldMemberName(prog_id)] = std::move(factory);
    }
    for (auto [key, reader] : HostItemValueReaders()) item_value_readers[key] = reader;
  }
  std::mutex mutex;
  std::unordered_map<std::u16string, ObjectFactory> factories;
  std::function<void()> loader;
  std::once_flag loaded;
  std::unordered_map<const void*, ItemValueReader> item_value_readers;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

ObjectFactory FindFactory(Registry& registry, const CString& prog_id) {
  std::lock_guard lock(registry.mutex);
  auto found = registry.factories.find(core::FoldMemberName(prog_id.Str()));
  return found == registry.factories.end() ? ObjectFactory() : found->second;
}

// Outside the registry's lock: the loader registers.
bool RunLoaderOnce(Registry& registry) {
  std::function<void()> loader;
  {
    std::lock_guard lock(registry.mutex);
    loader = registry.loader;
  }
  if (!loader) return false;
  std::call_once(registry.loaded, loader);
  return true;
}

}  // namespace

void RegisterProgId(const CString& prog_id, ObjectFactory factory) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.factories[core::FoldMemberName(prog_id.Str())] = std::move(factory);
}

std::shared_ptr<core::Dispatch> CreateRegisteredObject(const CString& prog_id) {
  Registry& registry = TheRegistry();
  ObjectFactory factory = FindFactory(registry, prog_id);
  if (!factory && RunLoaderOnce(registry)) factory = FindFactory(registry, prog_id);
  if (!factory) return nullptr;
  return factory();
}

void SetProgIdLoader(std::function<void()> loader) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.loader = std::move(loader);
}

void RegisterItemValueReader(const void* member_table_key, ItemValueReader reader) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  registry.item_value_readers[member_table_key] = reader;
}

ItemValueReader FindItemValueReader(const void* member_table_key) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  auto found = registry.item_value_readers.find(member_table_key);
  return found == registry.item_value_readers.end() ? nullptr : found->second;
}

}  // namespace pelmaris::script
