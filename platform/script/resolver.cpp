#include "platform/script/resolver.h"

#include <algorithm>

#include "platform/script/builtins.h"
#include "platform/script/lexer.h"
#include "platform/script/nodes.h"
#include "platform/script/script_error.h"

namespace pelmaris::script {

Resolver::Resolver(Program& program) : program_(program) {
  for (const auto& procedure : program.procedures) procedures_[FoldCase(procedure->name)] = procedure.get();
  for (const auto& class_def : program.classes) classes_[FoldCase(class_def->name)] = class_def.get();
}

ClassDef* Resolver::FindClass(const std::u16string& name) const {
  auto found = classes_.find(FoldCase(name));
  return found == classes_.end() ? nullptr : found->second;
}

ExprPtr Resolver::Variable(Position position, int scope, int slot, NameExpr& name) {
  ExprPtr variable = std::make_unique<VarExpr>(position, static_cast<VarScope>(scope), slot);
  if (!name.has_parens) return variable;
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
    if (returns_value && folded == FoldCase(current_procedure_->name) && !name.has_parens) {
      return std::make_unique<VarExpr>(position, VarScope::Local, 0);
    }
    auto local = locals_.find(folded);
    if (local != locals_.end() && local->second > 0) return Variable(position, static_cast<int>(VarScope::Local), local->second, name);
  }
  if (current_class_) {
    auto found = current_class_->members.find(folded);
    if (found != current_class_->members.end()) {
      const ClassMember& member = found->second;
      if (member.field >= 0) return Variable(position, static_cast<int>(VarScope::Field), member.field, name);
      Procedure* procedure = member.method ? member.method : member.get ? member.get : member.let ? member.let : member.set;
      return std::make_unique<ProcCallExpr>(position, procedure, std::move(name.args), true);
    }
  }
  auto global = program_.global_slots.find(folded);
  if (global != program_.global_slots.end()) return Variable(position, static_cast<int>(VarScope::Global), global->second, name);
  auto procedure = procedures_.find(folded);
  if (procedure != procedures_.end()) return std::make_unique<ProcCallExpr>(position, procedure->second, std::move(name.args), false);
  if (!name.has_parens) {
    if (const Variant* constant = FindBuiltinConstant(folded)) return std::make_unique<LiteralExpr>(position, *constant);
  }
  if (const BuiltinFunction* function = FindBuiltinFunction(folded)) {
    return std::make_unique<BuiltinCallExpr>(position, function, std::move(name.args));
  }
  if (program_.option_explicit) return std::make_unique<UndefinedExpr>(position, name.name);
  if (runtime_) return std::make_unique<LiteralExpr>(position, Variant());
  if (current_procedure_) {
    int slot = current_procedure_->slot_count++;
    current_procedure_->slot_names.push_back(name.name);
    locals_[folded] = slot;
    return Variable(position, static_cast<int>(VarScope::Local), slot, name);
  }
  int slot = static_cast<int>(program_.global_names.size());
  program_.global_names.push_back(name.name);
  program_.global_slots[folded] = slot;
  return Variable(position, static_cast<int>(VarScope::Global), slot, name);
}

bool Resolver::IsFixedArray(const Expr& target) const {
  const auto* variable = dynamic_cast<const VarExpr*>(&target);
  if (!variable) return false;
  auto listed = [&](const std::vector<int>& slots) { return std::find(slots.begin(), slots.end(), variable->slot) != slots.end(); };
  switch (variable->scope) {
    case VarScope::Local: return current_procedure_ && listed(current_procedure_->fixed_arrays);
    case VarScope::Global: return listed(program_.fixed_arrays);
    default:
      return current_class_ && std::any_of(current_class_->field_arrays.begin(), current_class_->field_arrays.end(),
                                           [&](const auto& field) { return field.first == variable->slot && !field.second.empty(); });
  }
}

ExprPtr Resolver::MakeHiddenVariable(Position position) {
  std::u16string name = u" hidden" + std::u16string(1, static_cast<char16_t>(u'0' + hidden_count_ % 10));
  ++hidden_count_;
  if (current_procedure_) {
    int slot = current_procedure_->slot_count++;
    current_procedure_->slot_names.push_back(name);
    return std::make_unique<VarExpr>(position, VarScope::Local, slot);
  }
  int slot = static_cast<int>(program_.global_names.size());
  program_.global_names.push_back(name);
  return std::make_unique<VarExpr>(position, VarScope::Global, slot);
}

void Resolver::PushWith(ExprPtr holder) {
  auto* variable = static_cast<VarExpr*>(holder.get());
  with_stack_.emplace_back(static_cast<int>(variable->scope), variable->slot);
}

void Resolver::PopWith() { with_stack_.pop_back(); }

ExprPtr Resolver::CurrentWith(Position position) {
  if (with_stack_.empty()) throw CompileError(position.line, position.column, u"Invalid or unqualified reference");
  return std::make_unique<VarExpr>(position, static_cast<VarScope>(with_stack_.back().first), with_stack_.back().second);
}

void Resolver::EnterProcedure(Procedure& procedure, ClassDef* owner) {
  current_procedure_ = &procedure;
  current_class_ = owner;
  locals_.clear();
  for (int slot = 1; slot < static_cast<int>(procedure.slot_names.size()); ++slot) {
    locals_[FoldCase(procedure.slot_names[slot])] = slot;
  }
}

void Resolver::LeaveProcedure() {
  current_procedure_ = nullptr;
  current_class_ = nullptr;
}

void Resolver::ResolveProcedure(Procedure& procedure, ClassDef* owner) {
  EnterProcedure(procedure, owner);
  ResolveBlock(procedure.body, *this);
  LeaveProcedure();
}

void Resolver::ResolveRuntimeExpression(ExprPtr& expr, Procedure* procedure) {
  runtime_ = true;
  if (procedure) EnterProcedure(*procedure, procedure->owner);
  ResolveExpr(expr, *this);
  LeaveProcedure();
  runtime_ = false;
}

void Resolver::ResolveGlobalCode() { ResolveBlock(program_.global_code, *this); }

void ResolveProgram(Program& program) {
  Resolver resolver(program);
  // Global code first: names it uses become globals that procedures then share.
  resolver.ResolveGlobalCode();
  for (auto& procedure : program.procedures) resolver.ResolveProcedure(*procedure, nullptr);
  for (auto& class_def : program.classes) {
    for (auto& procedure : class_def->procedures) resolver.ResolveProcedure(*procedure, class_def.get());
    for (auto& [field, bounds] : class_def->field_arrays) {
      for (ExprPtr& bound : bounds) ResolveExpr(bound, resolver);
    }
    for (auto& [field, value] : class_def->field_constants) ResolveExpr(value, resolver);
  }
}

void ResolveRuntimeExpression(ExprPtr& expr, Program& program, const Procedure* procedure) {
  Resolver resolver(program);
  // Resolution only reads a procedure when nothing new may be declared.
  resolver.ResolveRuntimeExpression(expr, const_cast<Procedure*>(procedure));
}

}  // namespace pelmaris::script
