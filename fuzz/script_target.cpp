#include <memory>
#include <string>

#include "fuzz/fuzz_targets.h"
#include "platform/core/cstring.h"
#include "platform/script/host.h"
#include "platform/script/object_registry.h"

namespace pelmaris::fuzz {
namespace {

// Longer programs find nothing new and make every run slower. The engine has no step
// budget: a program that never ends is caught by the fuzzer's own -timeout.
constexpr std::size_t kMaxScriptBytes = 4096;

// The layer's objects without those that reach files, programs or the registry: their
// ProgIDs create nothing, as an unknown ProgID does.
void RegisterHarmlessObjects() {
  static const bool registered = [] {
    for (const char16_t* prog_id : {u"Scripting.FileSystemObject", u"WScript.Shell", u"SQLDMO.Application"}) {
      script::RegisterProgId(prog_id, [] { return std::shared_ptr<core::Dispatch>(); });
    }
    return true;
  }();
  (void)registered;
}

}  // namespace

void FuzzScript(Input input) {
  if (input.size() > kMaxScriptBytes) return;
  RegisterHarmlessObjects();
  const std::string text(input.begin(), input.end());
  script::StringHost host;
  script::RunOptions options;
  options.script_path = u"fuzz.vbs";
  // Compile errors, run-time errors and WScript.Quit all end as an exit code.
  script::RunScript(CString(text).Str(), host, options);
}

}  // namespace pelmaris::fuzz
