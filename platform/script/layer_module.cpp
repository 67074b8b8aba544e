#include "platform/script/layer_module.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "platform/core/dispatch.h"
#include "platform/core/program_folder.h"
#include "platform/core/text_codec.h"
#include "platform/script/host.h"
#include "platform/script/object_registry.h"
#include "platform/script/script_error.h"

namespace pelmaris::script {
namespace {

[[noreturn]] void CannotLoad(const std::string& path) {
  const char* reason = dlerror();
  throw core::DispatchError(errors::kCannotCreate, CString(u"The script objects module " + core::Utf8ToUtf16(path) +
                                                           u" could not be loaded: " + core::Utf8ToUtf16(reason ? reason : "")));
}

// The module's code binds to this program's copy of the host (the programs export their
// symbols), so its ProgIDs land in this registry. It stays loaded until the process ends.
void LoadLayerModule() {
  const std::string path = core::Utf16ToUtf8(core::GetProgramFolder().Str()) + "/" + kLayerModuleName;
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) CannotLoad(path);
  auto entry = reinterpret_cast<void (*)()>(dlsym(module, kLayerModuleEntry));
  if (!entry) CannotLoad(path);
  entry();
}

void LoadLayerModuleOnce() {
  static std::once_flag loaded;
  std::call_once(loaded, LoadLayerModule);
}

}  // namespace

void UseLayerModule(std::initializer_list<const char16_t*> replaced) {
  SetProgIdLoader(LoadLayerModuleOnce);
  for (const char16_t* prog_id : replaced) {
    RegisterProgId(prog_id, [prog_id] {
      LoadLayerModuleOnce();  // registers the module's own factory in place of this one
      return CreateRegisteredObject(prog_id);
    });
  }
}

}  // namespace pelmaris::script
