/*
 * Replaces the names in a parsed tree with variable slots, calls, literals or nodes that fail when
 * run. ResolveName tries the current procedure's own names, then the class's members, globals,
 * procedures and built-ins; a name found nowhere goes to Unknown, which may create a variable.
 * EnterProcedure and LeaveProcedure set the procedure and class those lookups depend on. A whole
 * program is resolved global code first; code compiled at run time gets a fresh Resolver over the
 * same Program and visits only what was added.
 */
#include "platform/script/resolver.h"

#include <algorithm>

#include "platform/script/builtins.h"
#include "platform/script/lexer.h"
#include "platform/script/nodes.h"
#include "platform/script/script_error.h"

namespace pelmaris::script {

// With two definitions of one name the later one wins. The maps hold plain pointers and know only
// what the program contained at this point, so new procedures must join it before the Resolver is
// made.
Resolver::Resolver(Program& program) : program_(program) {
  for (const auto& procedure : program.procedures) procedures_[FoldCase(procedure->name)] = procedure.get();
  for (const auto& class_def : program.classes) classes_[FoldCase(class_def->name)] = class_def.get();
}

ClassDef* Resolver::FindClass(const std::u16string& name) const {
  auto found = classes_.find(FoldCase(name));
  return found == classes_.end() ? nullptr : found->second;
}

ExprPtr Resolver::Variable(Position position, int scope, int slot, NameExpr& name) {
  std::unique_ptr<VarExpr> variable = MakeVariable(position, static_cast<VarScope>(scope), slot);
  // A bare name may be a whole array, so it is flagged if its size is fixed; with parentheses the
  // arguments are moved into an index node and the NameExpr is spent.
  if (!name.has_parens) {
    variable->fixed_array = IsFixedArray(*variable);
    return variable;
  }
  return std::make_unique<IndexExpr>(position, std::move(variable), std::move(name.args));
}

ExprPtr Resolver::ResolveName(NameExpr& name) {
  for (ExprPtr& arg : name.args) {
    if (arg) ResolveExpr(arg, *this);
  }
  std::u16string folded = FoldCase(name.name);
  Position position = name.position;
  if (current_procedure_) {
    bool returns_value = current_procedure_->kind == ProcKind::Function || current_procedure_->kind == ProcKind::PropertyGet;
    // Slot 0 is the return value. Inside a function Fact, the bare Fact is that slot, while Fact(n
    // - 1) falls past this test and can become a call.
    if (returns_value && folded == FoldCase(current_procedure_->name) && !name.has_parens) {
      return MakeVariable(position, VarScope::Local, 0);
    }
    auto local = locals_.find(folded);
    if (local != locals_.end() && local->second > 0) return Variable(position, static_cast<int>(VarScope::Local), local->second, name);
  }
  if (current_class_) {
    auto found = current_class_->members.find(folded);
    if (found != current_class_->members.end()) {
      const ClassMember& member = found->second;
      if (member.field >= 0) return Variable(position, static_cast<int>(VarScope::Field), member.field, name);
      // A property may have only some of its accessors, so the first one present stands for it, in
      // the order Get, Let, Set.
      Procedure* procedure = member.method ? member.method : member.get ? member.get : member.let ? member.let : member.set;
      return std::make_unique<ProcCallExpr>(position, procedure, std::move(name.args), true);
    }
  }
  // Order decides which name hides which: a global variable hides a procedure of the same name,
  // and both hide the built-ins.
  auto global = program_.global_slots.find(folded);
  if (global != program_.global_slots.end()) {
    if (current_procedure_ && !runtime_ && IsImplicitGlobal(global->second)) return GlobalOrLocal(position, global->second, folded, name);
    return Variable(position, static_cast<int>(GlobalScope(global->second)), global->second, name);
  }
  auto procedure = procedures_.find(folded);
  if (procedure != procedures_.end()) return std::make_unique<ProcCallExpr>(position, procedure->second, std::move(name.args), false);
  if (!name.has_parens) {
    if (const Variant* constant = FindBuiltinConstant(folded)) return std::make_unique<LiteralExpr>(position, *constant);
  }
  if (const BuiltinFunction* function = FindBuiltinFunction(folded)) {
    // Set as soon as the name is resolved, whether or not the call ever runs. A script procedure
    // named Execute was found above and does not get here.
    if (folded == u"execute" || folded == u"executeglobal") program_.compiles_at_run_time = true;
    return std::make_unique<BuiltinCallExpr>(position, function, std::move(name.args));
  }
  return Unknown(position, folded, name);
}

// A name nothing declares: a call of it fails when it runs (unless code compiled since defines
// it); a variable comes into being
// (local inside a procedure) unless Option Explicit forbids it.
ExprPtr Resolver::Unknown(Position position, const std::u16string& folded, NameExpr& name) {
  // With arguments it can only be a call: the language makes no array by first use.
  if (name.call_target || (name.has_parens && !declaring_)) return std::make_unique<UndefinedCallExpr>(position, name.name, std::move(name.args));
  // Tested before a slot is made, so under Option Explicit a mistyped name leaves no variable
  // behind; declarations pass because declaring_ is set.
  if (program_.option_explicit && !declaring_) return std::make_unique<UndefinedExpr>(position, name.name);
  if (runtime_) return std::make_unique<LiteralExpr>(position, Variant());
  if (current_procedure_) {
    int slot = NewLocal(name.name);
    locals_[folded] = slot;
    return Variable(position, static_cast<int>(VarScope::Local), slot, name);
  }
  int slot = static_cast<int>(program_.global_names.size());
  program_.global_names.push_back(name.name);
  program_.global_slots[folded] = slot;
  // Remembered as undeclared: a procedure that uses the name gets both a global and a local slot
  // from GlobalOrLocal.
  program_.implicit_globals.push_back(slot);
  return Variable(position, static_cast<int>(GlobalScope(slot)), slot, name);
}

VarScope Resolver::GlobalScope(int slot) const {
  // A negative count means no boundary is set and every slot is Global. With a count of 10, slot 9
  // is Global and slot 10 is LateGlobal.
  return program_.fixed_global_count >= 0 && slot >= program_.fixed_global_count ? VarScope::LateGlobal : VarScope::Global;
}

ExprPtr Resolver::ResolveDeclaring(NameExpr& name) {
  // While set, Unknown accepts a name with parentheses and ignores Option Explicit.
  declaring_ = true;
  ExprPtr resolved = ResolveName(name);
  declaring_ = false;
  return resolved;
}

int Resolver::NewLocal(const std::u16string& name) {
  int slot = current_procedure_->slot_count++;
  current_procedure_->slot_names.push_back(name);
  return slot;
}

bool Resolver::IsImplicitGlobal(int slot) const {
  return std::find(program_.implicit_globals.begin(), program_.implicit_globals.end(), slot) != program_.implicit_globals.end();
}

ExprPtr Resolver::GlobalOrLocal(Position position, int global_slot, const std::u16string& folded, NameExpr& name) {
  auto shadow = shadow_locals_.find(folded);
  int local_slot = shadow != shadow_locals_.end() ? shadow->second : NewLocal(name.name);
  // Kept out of locals_, where the next use would be found first as a plain local and lose the
  // global slot. The same local slot serves each use in the procedure.
  shadow_locals_[folded] = local_slot;
  ExprPtr variable = MakeVariable(position, VarScope::GlobalOrLocal, global_slot, local_slot);
  if (!name.has_parens) return variable;
  return std::make_unique<IndexExpr>(position, std::move(variable), std::move(name.args));
}

bool Resolver::IsFixedArray(const Expr& target) const {
  const auto* variable = dynamic_cast<const VarExpr*>(&target);
  if (!variable) return false;
  auto listed = [&](const std::vector<int>& slots) { return std::find(slots.begin(), slots.end(), variable->slot) != slots.end(); };
  switch (variable->scope) {
    case VarScope::Local: return current_procedure_ && listed(current_procedure_->fixed_arrays);
    case VarScope::Global: case VarScope::LateGlobal: return listed(program_.fixed_arrays);
    case VarScope::GlobalOrLocal: return false;
    default:
      // A field listed with no bounds is not of fixed size.
      return current_class_ && std::any_of(current_class_->field_arrays.begin(), current_class_->field_arrays.end(),
                                           [&](const auto& field) { return field.first == variable->slot && !field.second.empty(); });
  }
}

ExprPtr Resolver::MakeHiddenVariable(Position position) {
  // The leading space keeps script names from meeting it. The digit repeats after ten, a count of
  // 12 giving 2 again, which does not matter because the variable is reached by slot.
  std::u16string name = u" hidden" + std::u16string(1, static_cast<char16_t>(u'0' + hidden_count_ % 10));
  ++hidden_count_;
  if (current_procedure_) {
    int slot = current_procedure_->slot_count++;
    current_procedure_->slot_names.push_back(name);
    return MakeVariable(position, VarScope::Local, slot);
  }
  int slot = static_cast<int>(program_.global_names.size());
  program_.global_names.push_back(name);
  return MakeVariable(position, GlobalScope(slot), slot);
}

void Resolver::PushWith(ExprPtr holder) {
  auto* variable = static_cast<VarExpr*>(holder.get());
  // Only scope and slot are kept; the holder node itself is freed on return. It must be a VarExpr,
  // as the cast is unchecked.
  with_stack_.emplace_back(static_cast<int>(variable->scope), variable->slot);
}

void Resolver::PopWith() { with_stack_.pop_back(); }

ExprPtr Resolver::CurrentWith(Position position) {
  if (with_stack_.empty()) throw CompileError(position.line, position.column, u"Invalid or unqualified reference");
  // The last entry is the innermost With. Each reference gets its own node, since a node has one
  // owner.
  return MakeVariable(position, static_cast<VarScope>(with_stack_.back().first), with_stack_.back().second);
}

void Resolver::EnterProcedure(Procedure& procedure, ClassDef* owner) {
  current_procedure_ = &procedure;
  current_class_ = owner;
  locals_.clear();
  shadow_locals_.clear();
  // Starts at 1 because slot 0 is the return value, which ResolveName handles itself.
  for (int slot = 1; slot < static_cast<int>(procedure.slot_names.size()); ++slot) {
    locals_[FoldCase(procedure.slot_names[slot])] = slot;
  }
}

void Resolver::LeaveProcedure() {
  // locals_ may keep old entries: they are read only while current_procedure_ is set, and
  // EnterProcedure clears them.
  current_procedure_ = nullptr;
  current_class_ = nullptr;
}

void Resolver::ResolveProcedure(Procedure& procedure, ClassDef* owner) {
  EnterProcedure(procedure, owner);
  ResolveBlock(procedure.body, *this);
  LeaveProcedure();
}

void Resolver::ResolveRuntimeExpression(ExprPtr& expr, Procedure* procedure) {
  // Makes Unknown answer Empty instead of adding a slot, and ResolveName use a plain global for an
  // implicit one.
  runtime_ = true;
  if (procedure) EnterProcedure(*procedure, procedure->owner);
  ResolveExpr(expr, *this);
  LeaveProcedure();
  runtime_ = false;
}

void Resolver::ResolveGlobalCode() { ResolveGlobalCode(program_.global_code); }
void Resolver::ResolveGlobalCode(Block& block) { ResolveBlock(block, *this); }

void Resolver::ResolveProcedureCode(Block& block, Procedure& scope) {
  EnterProcedure(scope, scope.owner);
  ResolveBlock(block, *this);
  LeaveProcedure();
}

void ResolveProgram(Program& program) {
  Resolver resolver(program);
  // Global code first: names it uses become globals that procedures then share.
  resolver.ResolveGlobalCode();
  // If only global code says x = 1, x is a known global by now and a procedure's x gets a
  // GlobalOrLocal node; resolved earlier, it would be just a local.
  for (auto& procedure : program.procedures) resolver.ResolveProcedure(*procedure, nullptr);
  for (auto& class_def : program.classes) resolver.ResolveClass(*class_def);
}

void Resolver::ResolveClass(ClassDef& class_def) {
  for (auto& procedure : class_def.procedures) ResolveProcedure(*procedure, &class_def);
  // Resolved after the procedures, with no current class, so names in bounds and constants are not
  // looked up among the fields.
  for (auto& [field, bounds] : class_def.field_arrays) {
    for (ExprPtr& bound : bounds) ResolveExpr(bound, *this);
  }
  for (auto& [field, value] : class_def.field_constants) ResolveExpr(value, *this);
  // The default member is the property or method whose procedure says Default, Get, Let or Set
  // alike: obj(args) reads through its Get and obj(args) = v assigns through its Let.
  const Procedure* marked = class_def.default_member;
  for (auto& procedure : class_def.procedures) {
    // A default_member already set wins; otherwise the first procedure marked default does.
    if (!marked && procedure->is_default) marked = procedure.get();
  }
  if (marked) class_def.default_property = &class_def.members[FoldCase(marked->name)];
}

void ResolveRuntimeCode(Program& program, Block& block, Procedure* scope, std::size_t first_procedure, std::size_t first_class) {
  Resolver resolver(program);
  // Earlier ones are already resolved. With 5 procedures before and 2 added, first_procedure is 5
  // and items 5 and 6 are visited.
  for (std::size_t idx = first_procedure; idx < program.procedures.size(); ++idx) resolver.ResolveProcedure(*program.procedures[idx], nullptr);
  for (std::size_t idx = first_class; idx < program.classes.size(); ++idx) resolver.ResolveClass(*program.classes[idx]);
  if (!scope) return resolver.ResolveGlobalCode(block);
  resolver.ResolveProcedureCode(block, *scope);
}

void ResolveRuntimeExpression(ExprPtr& expr, Program& program, const Procedure* procedure) {
  Resolver resolver(program);
  // Resolution only reads a procedure when nothing new may be declared.
  resolver.ResolveRuntimeExpression(expr, const_cast<Procedure*>(procedure));
}

}  // namespace pelmaris::script
