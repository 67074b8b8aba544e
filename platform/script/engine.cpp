#include "platform/script/engine.h"

#include <pthread.h>

#include <optional>

#include "platform/script/host.h"
#include "platform/script/lexer.h"
#include "platform/script/variant_slots.h"

namespace pelmaris::script {
namespace {

// Calls deeper than this, or native stack use beyond kStackBudget, raise "Out of stack
// space" instead of overflowing the thread's stack.
constexpr int kMaxCallDepth = 20000;
constexpr std::uintptr_t kStackBudget = 48u * 1024 * 1024;
// Procedures with up to this many slots keep them on the native stack.
constexpr int kInlineSlots = 12;

std::uintptr_t StackAddress() {
  char probe = 0;
  return reinterpret_cast<std::uintptr_t>(&probe);
}

// The usable stack of the current thread, so the guard also fits threads it did not make.
std::uintptr_t ThreadStackSize() {
  pthread_attr_t attr;
  std::size_t size = 8u * 1024 * 1024;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* address = nullptr;
    pthread_attr_getstack(&attr, &address, &size);
    pthread_attr_destroy(&attr);
  }
  return size;
}

// A call's slots: its own values, and where each slot points (a ByRef parameter points at
// the caller's variable).
class SlotStorage {
 public:
  explicit SlotStorage(int count) : values_(static_cast<std::size_t>(count)) {
    if (count > kInlineSlots) heap_refs_ = std::make_unique<Variant*[]>(static_cast<std::size_t>(count));
    refs_ = heap_refs_ ? heap_refs_.get() : inline_refs_;
    for (int idx = 0; idx < count; ++idx) refs_[idx] = &values_.Build([] { return Variant(); });
  }
  Variant* Values() { return values_.Data(); }
  Variant** Refs() { return refs_; }

 private:
  VariantSlots<kInlineSlots> values_;
  Variant* inline_refs_[kInlineSlots];
  std::unique_ptr<Variant*[]> heap_refs_;
  Variant** refs_;
};

}  // namespace

Engine::Engine(std::unique_ptr<Program> program)
    : program_(std::move(program)), globals_(program_->global_names.size()), err_(std::make_shared<ErrObject>()) {
  program_->fixed_global_count = static_cast<int>(globals_.size());
  SetGlobal(u"err", Variant(std::static_pointer_cast<core::Dispatch>(err_)));
}

namespace {

// A value whose release may run script code: an object, or an array that holds one or an array.
bool ReleaseRunsCode(const Variant& value) {
  if (value.IsObject()) return true;
  if (!value.IsArray()) return false;
  for (const Variant& item : value.GetArray()->Items()) {
    if (item.IsObject() || item.IsArray()) return true;
  }
  return false;
}

}  // namespace

Engine::~Engine() {
  // Objects may refer to each other and to the program: release values before the code. At the
  // end of a script its own variables go first, in order, each emptied before what it held is
  // released: a Class_Terminate run then sees the variables not yet released whole, texts and
  // numbers among them, and the host's objects (WScript, Err) still there. A Terminate may give
  // a variable an object again: that goes in another round.
  constexpr int kRounds = 16;
  for (int round = 0; round < kRounds; ++round) {
    bool released = false;
    for (std::size_t slot = 0; slot < globals_.size(); ++slot) {
      if ((slot < host_items_.size() && host_items_[slot]) || !ReleaseRunsCode(globals_[slot])) continue;
      released = true;
      globals_[slot] = Variant();
    }
    for (Variant& global : late_globals_) {
      if (!ReleaseRunsCode(global)) continue;
      released = true;
      global = Variant();
    }
    if (!released) break;
  }
  for (Variant& global : globals_) global = Variant();
  for (Variant& global : late_globals_) global = Variant();
}

void Engine::AddLateGlobals() {
  late_globals_.resize(program_->global_names.size() - globals_.size());
}

const Procedure* Engine::FindProcedure(const std::u16string& folded_name) const {
  for (auto it = program_->procedures.rbegin(); it != program_->procedures.rend(); ++it) {
    if (FoldCase((*it)->name) == folded_name) return it->get();
  }
  return nullptr;
}

ClassDef* Engine::FindClass(const std::u16string& folded_name) const {
  for (auto it = program_->classes.rbegin(); it != program_->classes.rend(); ++it) {
    if (FoldCase((*it)->name) == folded_name) return it->get();
  }
  return nullptr;
}

bool Engine::SetGlobal(const std::u16string& name, Variant value) {
  auto found = program_->global_slots.find(FoldCase(name));
  if (found == program_->global_slots.end()) return false;
  const auto slot = static_cast<std::size_t>(found->second);
  if (slot >= host_items_.size()) host_items_.resize(slot + 1);
  host_items_[slot] = true;
  Global(found->second) = std::move(value);
  return true;
}

void Engine::Run() {
  stack_start_ = StackAddress();
  const std::uintptr_t stack_size = ThreadStackSize();
  stack_budget_ = std::min(kStackBudget, stack_size - stack_size / 4);
  Frame frame;
  frame.engine = this;
  ExecBlock(program_->global_code, frame);
}

void Engine::EnterCall() {
  TakeHeldValues();
  const std::uintptr_t here = StackAddress();
  const std::uintptr_t used = stack_start_ > here ? stack_start_ - here : 0;
  if (depth_ >= kMaxCallDepth || used > stack_budget_) Throw(errors::kOutOfStack);
  ++depth_;
}

Variant Engine::Invoke(const Procedure& procedure, Frame& frame) {
  CallGuard guard(*this);
  ExecBlock(procedure.body, frame);
  return std::move(*frame.slots[0]);
}

Variant Engine::CallProcedure(const Procedure& procedure, ScriptObject* me, ArgList& args, Frame& caller) {
  if (args.size() != procedure.params.size()) Throw(errors::kWrongArgCount);
  std::optional<ArrayLocks> locks;  // made only for a call that binds an array's element or a fixed array
  SlotStorage storage(procedure.slot_count);
  Variant** refs = storage.Refs();
  for (std::size_t idx = 0; idx < args.size(); ++idx) {
    Expr* arg = args[idx].get();
    if (!arg) continue;
    if (procedure.params[idx].by_ref) {
      const VarExpr* variable = arg->AsVariable();
      if (!variable && !locks) locks.emplace();
      if (Variant* address = variable ? VariableSlot(*variable, caller) : arg->ByRefAddress(caller, *locks)) {
        // A fixed-size array keeps its size in the callee too: ReDim there raises "This array
        // is fixed or temporarily locked".
        if (variable && variable->fixed_array && address->IsArray()) {
          if (!locks) locks.emplace();
          locks->Lock(address->GetArray());
        }
        refs[idx + 1] = address;
        continue;
      }
    }
    storage.Values()[idx + 1] = arg->Eval(caller);
  }
  Frame frame{this, refs, me, &procedure, false};
  return Invoke(procedure, frame);
}

Variant Engine::CallWithValues(const Procedure& procedure, ScriptObject* me, std::span<Variant> args) {
  if (args.size() != procedure.params.size()) Throw(errors::kWrongArgCount);
  SlotStorage storage(procedure.slot_count);
  for (std::size_t idx = 0; idx < args.size(); ++idx) {
    if (!args[idx].IsMissing()) storage.Values()[idx + 1] = args[idx];
  }
  Frame frame{this, storage.Refs(), me, &procedure, false};
  return Invoke(procedure, frame);
}

std::shared_ptr<ScriptObject> Engine::NewObject(ClassDef& class_def) {
  auto object = std::make_shared<ScriptObject>(*this, class_def);
  Frame frame{this, nullptr, object.get(), nullptr, false};
  for (auto& [field, value] : class_def.field_constants) object->Fields()[field] = value->Eval(frame);
  for (auto& [field, bounds] : class_def.field_arrays) {
    object->Fields()[field] = Variant(std::make_shared<core::SafeArray>(EvalArrayBounds(bounds, frame)));
  }
  if (class_def.initialize) CallWithValues(*class_def.initialize, object.get(), {});
  return object;
}

void Engine::RecordError(const ScriptError& error) {
  err_->number = error.number;
  err_->description = error.description;
  err_->source = error.source.IsEmpty() ? CString(u"Microsoft VBScript runtime error") : error.source;
}

void Engine::ClearError() { err_->Clear(); }

ScriptObject::ScriptObject(Engine& engine, ClassDef& class_def)
    : Dispatch(&class_def), engine_(&engine), engine_lifetime_(engine.Lifetime()), class_def_(&class_def), fields_(class_def.fields.size()) {}

ScriptObject::~ScriptObject() {
  if (engine_lifetime_.expired() || !class_def_->terminate) return;
  // Script code: what it drops goes at once, while the fields this object held wait their turn
  // after it (see core::ReleasesAtOnce).
  core::ReleasesAtOnce at_once;
  try {
    engine_->CallWithValues(*class_def_->terminate, this, {});
  } catch (const ScriptError& error) {
    // Nothing is left to unwind into from a release: report the error and go on.
    if (ScriptHost* host = engine_->Host()) {
      CString line;
      line.Format(u"Class_Terminate of %s: VBScript runtime error: %s\r\n", class_def_->name.c_str(), error.description.GetString());
      host->WriteErr(line);
    }
  } catch (const QuitRequest&) {
    // WScript.Quit inside a terminator cannot end a run that is already ending or running on.
  }
}

CString ScriptObject::TypeName() const {
  if (engine_lifetime_.expired()) return u"Object";
  return CString(class_def_->name);
}

const ClassMember* ScriptObject::FindMember(const std::u16string& folded_name) const {
  auto found = class_def_->members.find(folded_name);
  if (found == class_def_->members.end() || !found->second.is_public) return nullptr;
  return &found->second;
}

core::DispId ScriptObject::GetIdOfName(const CString& name) {
  if (engine_lifetime_.expired()) return core::kDispIdUnknown;
  const ClassMember* member = FindMember(FoldCase(name.Str()));
  if (!member) return core::kDispIdUnknown;
  for (std::size_t idx = 0; idx < ids_.size(); ++idx) {
    if (ids_[idx] == member) return static_cast<core::DispId>(idx + 1);
  }
  ids_.push_back(member);
  return static_cast<core::DispId>(ids_.size());
}

Variant ScriptObject::Invoke(core::DispId id, core::InvokeKind kind, std::span<Variant> args) {
  // A C++ caller may keep an instance after its script has ended; its code is gone then.
  if (engine_lifetime_.expired()) Throw(errors::kObjectRequired);
  auto self = shared_from_this();  // a member may drop the last script reference
  const ClassMember* member = nullptr;
  if (id == core::kDispIdValue) {
    // obj(args) reads through the default member's Get, obj(args) = v goes to its Let.
    member = class_def_->default_property;
    if (!member) Throw(errors::kNotSupported);
  } else if (id > 0 && id <= static_cast<core::DispId>(ids_.size())) {
    member = ids_[id - 1];
  } else {
    Throw(errors::kNotSupported);
  }
  bool put = kind == core::InvokeKind::PropertyPut || kind == core::InvokeKind::PropertyPutRef;
  if (member->field >= 0) {
    if (put) {
      if (args.size() != 1) Throw(errors::kWrongArgCount);
      fields_[member->field] = args[0];
      return Variant();
    }
    if (!args.empty()) Throw(errors::kWrongArgCount);
    return fields_[member->field];
  }
  if (put) {
    const Procedure* setter = kind == core::InvokeKind::PropertyPutRef && member->set ? member->set : member->let ? member->let : member->set;
    if (!setter) Throw(errors::kNotSupported);
    return engine_->CallWithValues(*setter, this, args);
  }
  const Procedure* getter = member->get ? member->get : member->method;
  if (!getter) Throw(errors::kNotSupported);
  return engine_->CallWithValues(*getter, this, args);
}

void ErrObject::Clear() {
  number = 0;
  description.Empty();
  source.Empty();
}

const core::MemberTable<ErrObject>& ErrObject::Members() {
  using Args = core::MemberTable<ErrObject>::Args;
  static const auto table =
      core::MemberTable<ErrObject>()
          .Property(u"Number", [](ErrObject& err, Args) { return Variant(err.number); },
                    [](ErrObject& err, Args, const Variant& value) { err.number = ToLong(value); })
          .Property(u"Description", [](ErrObject& err, Args) { return Variant(err.description); },
                    [](ErrObject& err, Args, const Variant& value) { err.description = ToStr(value); })
          .Property(u"Source", [](ErrObject& err, Args) { return Variant(err.source); },
                    [](ErrObject& err, Args, const Variant& value) { err.source = ToStr(value); })
          .Property(u"HelpFile", [](ErrObject&, Args) { return Variant(CString()); })
          .Property(u"HelpContext", [](ErrObject&, Args) { return Variant(0); })
          .Method(u"Clear",
                  [](ErrObject& err, Args) {
                    err.Clear();
                    return Variant();
                  })
          .Method(u"Raise",
                  [](ErrObject&, Args args) -> Variant {
                    core::RequireArgs(args, 1, 5);
                    std::int32_t number = ToLong(args[0]);
                    CString source = args.size() > 1 && !args[1].IsMissing() ? ToStr(args[1]) : CString();
                    CString description = args.size() > 2 && !args[2].IsMissing() ? ToStr(args[2]) : ErrorText(number);
                    if (description.IsEmpty()) description = u"Unknown runtime error";
                    throw ScriptError(number, description, source);
                  })
          .Default(u"Number");
  return table;
}

void EvalArgs(ArgList& args, Frame& frame, std::vector<Variant>& out) {
  out.clear();
  out.reserve(args.size());
  for (ExprPtr& arg : args) out.push_back(arg ? arg->Eval(frame) : Variant::Missing());
}

}  // namespace pelmaris::script
