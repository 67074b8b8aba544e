#pragma once
// Runs a compiled program: global variables, procedure calls with ByRef binding, class
// instances, the Err object and the call-depth guard.
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/script/ast.h"
#include "platform/script/nodes.h"
#include "platform/script/script_error.h"

namespace pelmaris::script {

// WScript.Quit: unwinds everything, never caught by On Error Resume Next.
struct QuitRequest {
  int exit_code = 0;
};

class ErrObject;
class ScriptHost;

// Work that reads variables where they stand while script code may run and change them: it
// takes the values it holds before that code runs.
class HeldValues {
 public:
  virtual void TakeValues() = 0;

 protected:
  ~HeldValues() = default;

 private:
  friend class Engine;
  HeldValues* outer_ = nullptr;  // held before this one, taken with it
};

class Engine {
 public:
  explicit Engine(std::unique_ptr<Program> program);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Program& GetProgram() { return *program_; }
  std::vector<Variant>& Globals() { return globals_; }
  // Any global by slot, also one that code compiled at run time added.
  Variant& Global(int slot) {
    const auto index = static_cast<std::size_t>(slot);
    return index < globals_.size() ? globals_[index] : late_globals_[index - globals_.size()];
  }
  // Makes room for the globals that code compiled at run time added to the program.
  void AddLateGlobals();
  // The procedure or class of that folded name defined last, also at run time; nullptr if none.
  const Procedure* FindProcedure(const std::u16string& folded_name) const;
  ClassDef* FindClass(const std::u16string& folded_name) const;
  // Sets a named item (host object) by its slot name; false when the name is unknown.
  bool SetGlobal(const std::u16string& name, Variant value);

  // Runs the global code. Run-time errors not handled by the script throw ScriptError;
  // WScript.Quit throws QuitRequest.
  void Run();

  Variant CallProcedure(const Procedure& procedure, ScriptObject* me, ArgList& args, Frame& caller);
  Variant CallWithValues(const Procedure& procedure, ScriptObject* me, std::span<Variant> args);
  std::shared_ptr<ScriptObject> NewObject(ClassDef& class_def);

  ErrObject& Err() { return *err_; }
  void RecordError(const ScriptError& error);
  void ClearError();

  ScriptHost* Host() const { return host_; }
  void SetHost(ScriptHost* host) { host_ = host; }

  // held takes its values once, before the next script code runs or a call stores into a
  // variable; so do those held before it. Released in the reverse order of holding.
  void HoldValues(HeldValues& held) {
    held.outer_ = held_;
    held_ = &held;
  }
  void ReleaseValues(HeldValues& held) {
    if (held_ == &held) held_ = held.outer_;  // else it has taken its values already
  }
  // Script code is about to run, or a variable to change.
  void TakeHeldValues() {
    while (held_) std::exchange(held_, held_->outer_)->TakeValues();
  }

  // State of Rnd's 24-bit generator.
  std::uint32_t& RandomSeed() { return random_seed_; }

  // Expires when the engine is destroyed; objects that outlive a run check it.
  std::weak_ptr<const int> Lifetime() const { return lifetime_; }

 private:
  friend class CallGuard;
  Variant Invoke(const Procedure& procedure, Frame& frame);
  void EnterCall();
  void LeaveCall() { --depth_; }

  std::unique_ptr<Program> program_;
  std::vector<Variant> globals_;
  std::deque<Variant> late_globals_;  // stable addresses while running code holds them
  std::vector<bool> host_items_;      // by slot: a host's object (SetGlobal), released last
  std::shared_ptr<ErrObject> err_;
  int depth_ = 0;
  std::uintptr_t stack_start_ = 0;
  std::uintptr_t stack_budget_ = 0;
  std::uint32_t random_seed_ = 0x50000;
  ScriptHost* host_ = nullptr;
  HeldValues* held_ = nullptr;
  std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);
};

// One level of nesting: a procedure call, or code compiled at run time. Too deep raises
// "Out of stack space".
class CallGuard {
 public:
  explicit CallGuard(Engine& engine) : engine_(engine) { engine_.EnterCall(); }
  ~CallGuard() { engine_.LeaveCall(); }
  CallGuard(const CallGuard&) = delete;
  CallGuard& operator=(const CallGuard&) = delete;

 private:
  Engine& engine_;
};

// An instance of a script class; also reachable from C++ through Dispatch.
class ScriptObject : public core::Dispatch {
 public:
  ScriptObject(Engine& engine, ClassDef& class_def);
  // Runs Class_Terminate when the last reference goes.
  ~ScriptObject() override;
  CString TypeName() const override;
  core::DispId GetIdOfName(const CString& name) override;
  Variant Invoke(core::DispId id, core::InvokeKind kind, std::span<Variant> args) override;

  ClassDef& Class() { return *class_def_; }
  std::vector<Variant>& Fields() { return fields_; }
  // The public member of that name, or nullptr.
  const ClassMember* FindMember(const std::u16string& folded_name) const;

 private:
  Engine* engine_;
  std::weak_ptr<const int> engine_lifetime_;
  ClassDef* class_def_;
  std::vector<Variant> fields_;
  std::vector<const ClassMember*> ids_;
};

class ErrObject : public core::DispatchObject<ErrObject> {
 public:
  static const core::MemberTable<ErrObject>& Members();
  CString TypeName() const override { return u"ErrObject"; }
  void Clear();

  std::int32_t number = 0;
  CString description;
  CString source;
};

// Evaluates call arguments for a C++ object into values (missing ones as Missing).
void EvalArgs(ArgList& args, Frame& frame, std::vector<Variant>& out);

// Where a variable of each scope lives in a frame.
template <VarScope kScope>
Variant* SlotIn(Frame& frame, int slot, int local_slot) {
  if constexpr (kScope == VarScope::Local) return frame.slots[slot];
  if constexpr (kScope == VarScope::Global) return &frame.engine->Globals()[slot];
  if constexpr (kScope == VarScope::Field) return &frame.me->Fields()[slot];
  if constexpr (kScope == VarScope::LateGlobal) return &frame.engine->Global(slot);
  if constexpr (kScope == VarScope::GlobalOrLocal) {
    Variant& global = frame.engine->Global(slot);
    return global.IsEmpty() ? frame.slots[local_slot] : &global;
  }
}

inline Variant* VariableSlot(const VarExpr& variable, Frame& frame) {
  switch (variable.scope) {
    case VarScope::Local: return SlotIn<VarScope::Local>(frame, variable.slot, variable.local_slot);
    case VarScope::Global: return SlotIn<VarScope::Global>(frame, variable.slot, variable.local_slot);
    case VarScope::Field: return SlotIn<VarScope::Field>(frame, variable.slot, variable.local_slot);
    case VarScope::LateGlobal: return SlotIn<VarScope::LateGlobal>(frame, variable.slot, variable.local_slot);
    case VarScope::GlobalOrLocal: break;
  }
  return SlotIn<VarScope::GlobalOrLocal>(frame, variable.slot, variable.local_slot);
}

// expr->EvalRef, and a variable's own slot without a virtual call.
inline const Variant& ValueRef(Expr& expr, Frame& frame, Variant& scratch) {
  if (const VarExpr* variable = expr.AsVariable()) return *VariableSlot(*variable, frame);
  return expr.EvalRef(frame, scratch);
}

// expr->Address, the same way.
inline Variant* VariableAddress(Expr& expr, Frame& frame) {
  if (const VarExpr* variable = expr.AsVariable()) return VariableSlot(*variable, frame);
  return expr.Address(frame);
}

}  // namespace pelmaris::script
