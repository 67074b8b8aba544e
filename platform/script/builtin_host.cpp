// Built-ins that reach the host: objects by ProgID and the message functions.
#include "platform/script/builtin_impl.h"
#include "platform/script/host.h"
#include "platform/script/lexer.h"
#include "platform/script/object_registry.h"
#include "platform/script/parser.h"

namespace pelmaris::script::builtin {
namespace {

// The language's number for a text that does not compile ("Syntax error").
constexpr std::int32_t kSyntaxErrorNumber = 1002;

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

// GetRef's result: calling its default member calls the procedure.
class ProcedureRef : public core::Dispatch {
 public:
  ProcedureRef(Engine& engine, const Procedure& procedure) : engine_(&engine), lifetime_(engine.Lifetime()), procedure_(&procedure) {}
  CString TypeName() const override { return u"Object"; }
  core::DispId GetIdOfName(const CString&) override { return core::kDispIdUnknown; }
  Variant Invoke(core::DispId id, core::InvokeKind kind, std::span<Variant> args) override {
    if (id != core::kDispIdValue || kind == core::InvokeKind::PropertyPut || kind == core::InvokeKind::PropertyPutRef) {
      Throw(errors::kNotSupported);
    }
    if (lifetime_.expired()) Throw(errors::kObjectRequired);  // its script has ended
    return engine_->CallWithValues(*procedure_, nullptr, args);
  }

 private:
  Engine* engine_;
  std::weak_ptr<const int> lifetime_;
  const Procedure* procedure_;
};

Variant FnGetRef(Frame& frame, BuiltinArgs args) {
  std::u16string name = FoldCase(ToStr(*args[0]).Str());
  for (const auto& procedure : frame.engine->GetProgram().procedures) {
    if (FoldCase(procedure->name) == name) {
      return Variant(std::static_pointer_cast<core::Dispatch>(std::make_shared<ProcedureRef>(*frame.engine, *procedure)));
    }
  }
  Throw(errors::kInvalidCall);
}

// Eval(text): the value of an expression in the caller's scope. A text that does not compile
// is a run-time error of the caller.
Variant FnEval(Frame& frame, BuiltinArgs args) {
  CString text = ToStr(*args[0]);
  ExprPtr expr;
  try {
    expr = CompileRuntimeExpression(text.Str(), frame.engine->GetProgram(), frame.procedure);
  } catch (const CompileError& error) {
    throw ScriptError(kSyntaxErrorNumber, error.text);
  }
  return expr->Eval(frame);
}

}  // namespace

void AddHostFunctions(std::vector<BuiltinFunction>& table) {
  const BuiltinFunction functions[] = {
      {u"createobject", FnCreateObject, 1, 2}, {u"getobject", FnGetObject, 0, 2},
      {u"msgbox", FnMsgBox, 1, 5}, {u"inputbox", FnInputBox, 1, 7}, {u"getref", FnGetRef, 1, 1},
      {u"eval", FnEval, 1, 1},
  };
  table.insert(table.end(), std::begin(functions), std::end(functions));
}

}  // namespace pelmaris::script::builtin
