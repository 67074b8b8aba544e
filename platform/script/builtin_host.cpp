// Built-ins that reach the host: objects by ProgID and the message functions.
#include "platform/script/builtin_impl.h"
#include "platform/script/host.h"
#include "platform/script/object_registry.h"

namespace pelmaris::script::builtin {
namespace {

Variant FnCreateObject(Frame&, BuiltinArgs args) {
  CString prog_id = ToStr(*args[0]);
  RegisterScriptObjects();
  std::shared_ptr<core::Dispatch> object = CreateRegisteredObject(prog_id);
  if (!object) throw ScriptError(errors::kCannotCreate, ErrorText(errors::kCannotCreate) + u": '" + prog_id + u"'");
  return Variant(std::move(object));
}

// No running-object table or monikers exist here: every GetObject is refused clearly.
Variant FnGetObject(Frame&, BuiltinArgs args) {
  const Variant* path = Arg(args, 0);
  const Variant* prog_id = Arg(args, 1);
  CString what = path ? ToStrOrEmpty(*path) : prog_id ? ToStrOrEmpty(*prog_id) : CString();
  throw ScriptError(errors::kCannotCreate, u"GetObject is not available on this system: '" + what + u"'");
}

// Unattended hosts show no dialogs: the prompt goes to the output and the answer is OK.
Variant FnMsgBox(Frame& frame, BuiltinArgs args) {
  if (ScriptHost* host = frame.engine->Host()) host->WriteOut(ToStrOrEmpty(*args[0]) + u"\r\n");
  return Variant(std::int16_t{1});
}

Variant FnInputBox(Frame& frame, BuiltinArgs args) {
  if (ScriptHost* host = frame.engine->Host()) host->WriteOut(ToStrOrEmpty(*args[0]) + u"\r\n");
  const Variant* fallback = Arg(args, 2);
  return Variant(fallback ? ToStrOrEmpty(*fallback) : CString());
}

}  // namespace

void AddHostFunctions(std::vector<BuiltinFunction>& table) {
  const BuiltinFunction functions[] = {
      {u"createobject", FnCreateObject, 1, 2}, {u"getobject", FnGetObject, 0, 2},
      {u"msgbox", FnMsgBox, 1, 5}, {u"inputbox", FnInputBox, 1, 7},
  };
  table.insert(table.end(), std::begin(functions), std::end(functions));
}

}  // namespace pelmaris::script::builtin
