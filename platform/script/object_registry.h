#pragma once
// ProgID -> factory registry behind CreateObject. It starts with the host's own objects. Each
// other layer that offers script objects registers only its own ProgIDs, in its function
// `void pelmaris::<layer>::RegisterScriptObjects()`, called by whoever loads the layer: the
// script objects module's entry (layer_module.h) or an in-process caller.
#include <functional>
#include <memory>

#include "platform/core/cstring.h"
#include "platform/core/dispatch.h"

namespace pelmaris::script {

using ObjectFactory = std::function<std::shared_ptr<core::Dispatch>()>;

// Adds or replaces the factory of a ProgID (case is ignored). Thread-safe.
void RegisterProgId(const CString& prog_id, ObjectFactory factory);

// A new object for the ProgID (any case), or nullptr when none is registered. A factory
// may throw core::DispatchError when the object cannot be made here.
std::shared_ptr<core::Dispatch> CreateRegisteredObject(const CString& prog_id);

// Runs once, the first time a ProgID is not registered, before the lookup is tried again:
// layers whose libraries load on first use register their ProgIDs there. It may throw
// core::DispatchError; it is then tried again the next time.
void SetProgIdLoader(std::function<void()> loader);

// rs(0).Value runs once per column and row: a collection's class may answer item(key).Value
// itself, with the errors those two calls raise, so that no item object is made or called.
// The reader gets the collection and the key, which it only reads; classes are told apart by
// their member table key (core::Dispatch::MemberTableKey). Thread-safe.
using ItemValueReader = core::Variant (*)(core::Dispatch& collection, const core::Variant& key);
void RegisterItemValueReader(const void* member_table_key, ItemValueReader reader);
// The reader of that class, or nullptr when it offers none.
ItemValueReader FindItemValueReader(const void* member_table_key);

}  // namespace pelmaris::script
