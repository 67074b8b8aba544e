#pragma once
// Binds every name of a parsed program to what it denotes: a local, global or field slot,
// a procedure, a built-in, or a new implicit variable (names first used inside a procedure
// are local to it).
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/script/ast.h"
#include "platform/script/nodes.h"

namespace pelmaris::script {

class NameExpr;

class Resolver {
 public:
  explicit Resolver(Program& program);

  ExprPtr ResolveName(NameExpr& name);
  // ReDim declares the name it sizes when nothing else does, under Option Explicit too.
  ExprPtr ResolveDeclaring(NameExpr& name);
  // A variable nobody can name: the holder of a With block's object.
  ExprPtr MakeHiddenVariable(Position position);
  void PushWith(ExprPtr holder_copy_source);
  void PopWith();
  ExprPtr CurrentWith(Position position);
  ClassDef* FindClass(const std::u16string& name) const;
  ClassDef* CurrentClass() const { return current_class_; }
  // Whether the resolved expression is a variable declared with bounds.
  bool IsFixedArray(const Expr& target) const;

  void ResolveProcedure(Procedure& procedure, ClassDef* owner);
  void ResolveGlobalCode();
  void ResolveGlobalCode(Block& block);
  // Statements run in the scope of a procedure: its names, and new locals after them.
  void ResolveProcedureCode(Block& block, Procedure& scope);
  void ResolveClass(ClassDef& class_def);
  // Resolves an expression compiled while the program runs, without creating variables.
  void ResolveRuntimeExpression(ExprPtr& expr, Procedure* procedure);

 private:
  void EnterProcedure(Procedure& procedure, ClassDef* owner);
  void LeaveProcedure();
  ExprPtr Variable(Position position, int scope, int slot, NameExpr& name);
  ExprPtr GlobalOrLocal(Position position, int global_slot, const std::u16string& folded, NameExpr& name);
  ExprPtr Unknown(Position position, const std::u16string& folded, NameExpr& name);
  int NewLocal(const std::u16string& name);
  bool IsImplicitGlobal(int slot) const;
  VarScope GlobalScope(int slot) const;

  Program& program_;
  std::unordered_map<std::u16string, Procedure*> procedures_;
  std::unordered_map<std::u16string, ClassDef*> classes_;
  Procedure* current_procedure_ = nullptr;
  ClassDef* current_class_ = nullptr;
  std::unordered_map<std::u16string, int> locals_;
  std::unordered_map<std::u16string, int> shadow_locals_;  // GlobalOrLocal names -> local slot
  std::vector<std::pair<int, int>> with_stack_;  // scope, slot
  int hidden_count_ = 0;
  bool runtime_ = false;  // resolving for a running program: no new variables
  bool declaring_ = false;  // ReDim's name: created even under Option Explicit
};

void ResolveProgram(Program& program);
// Code compiled while the program runs: the procedures and classes from the given indices
// on, and a block of statements in the scope of a procedure (nullptr: global code).
void ResolveRuntimeCode(Program& program, Block& block, Procedure* scope, std::size_t first_procedure, std::size_t first_class);
void ResolveRuntimeExpression(ExprPtr& expr, Program& program, const Procedure* procedure);

}  // namespace pelmaris::script
