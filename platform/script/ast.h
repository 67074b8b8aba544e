#pragma once
// The compiled form of a script: expression and statement nodes whose names have been
// resolved to variable slots, procedures, built-ins or object members before anything runs.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/dispatch.h"
#include "platform/core/variant.h"

namespace pelmaris::script {

using core::Variant;
class Engine;
class Resolver;
class ScriptObject;
class VarExpr;
class ArrayLocks;
struct Procedure;
struct ClassDef;
struct BuiltinFunction;

// The running state of one procedure call. Slots point at the call's own storage or, for
// ByRef parameters, at the caller's variable.
struct Frame {
  Engine* engine = nullptr;
  Variant** slots = nullptr;
  ScriptObject* me = nullptr;
  const Procedure* procedure = nullptr;  // nullptr for global code
  bool resume_next = false;
};

struct Position {
  int line = 0;
  int column = 0;
};

class Expr {
 public:
  explicit Expr(Position position) : position(position) {}
  virtual ~Expr() = default;
  // Replaces names by what they denote; returns a replacement node or nullptr to keep this.
  virtual std::unique_ptr<Expr> Resolve(Resolver& resolver) = 0;
  virtual Variant Eval(Frame& frame) = 0;
  // The value without copying when it is stored somewhere; else evaluated into scratch.
  virtual const Variant& EvalRef(Frame& frame, Variant& scratch) {
    scratch = Eval(frame);
    return scratch;
  }
  // The variable this expression names, for ByRef arguments; nullptr when it is a value.
  virtual Variant* Address(Frame&) { return nullptr; }
  // Address, or else an element of an array variable, whose array locks keeps in place for
  // the call that binds it.
  virtual Variant* ByRefAddress(Frame& frame, ArrayLocks&) { return Address(frame); }
  // Assignment to this expression as a target (Let or Set).
  virtual void Assign(Frame& frame, Variant value, bool is_set);
  virtual bool IsLiteral() const { return false; }
  // Evaluating it runs no script code and assigns nothing: it calls no procedure, runs no
  // text, and reads no default member of an object (which may be script code).
  virtual bool IsPure() const { return false; }
  // Its value may be an object, whose default member an operator or a built-in would read.
  virtual bool MayBeObject() const { return true; }
  // The variable this node is, if it is one: hot paths read variables without a virtual call.
  const VarExpr* AsVariable() const { return variable_; }
  // An indexed name, which may be an element of an array variable (see ByRefAddress): calls
  // of objects ask for an address only there.
  bool MayBeElement() const { return may_be_element_; }
  Position position;

 protected:
  const VarExpr* variable_ = nullptr;
  bool may_be_element_ = false;
};

using ExprPtr = std::unique_ptr<Expr>;
void ResolveExpr(ExprPtr& expr, Resolver& resolver);

enum class Flow { Normal, ExitFor, ExitDo, ExitProcedure };

class Stmt {
 public:
  explicit Stmt(Position position) : position(position) {}
  virtual ~Stmt() = default;
  virtual void Resolve(Resolver& resolver) = 0;
  virtual Flow Exec(Frame& frame) = 0;
  Position position;
};

using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

// Runs statements in order; handles On Error Resume Next and positions run-time errors.
Flow ExecBlock(const Block& block, Frame& frame);
void ResolveBlock(Block& block, Resolver& resolver);

struct Param {
  std::u16string name;
  bool by_ref = true;
};

enum class ProcKind { Sub, Function, PropertyGet, PropertyLet, PropertySet };

struct Procedure {
  std::u16string name;
  ProcKind kind = ProcKind::Sub;
  std::vector<Param> params;
  Block body;
  ClassDef* owner = nullptr;
  bool is_public = true;
  bool is_default = false;
  Position position;
  // Slot 0 is the return value; then the parameters; then the locals.
  int slot_count = 1;
  std::vector<std::u16string> slot_names;
  std::vector<int> fixed_arrays;  // slots declared with bounds (Dim a(3))
};

struct FieldDef {
  std::u16string name;
  bool is_public = true;
};

// One member of a class seen from outside: a field or procedures by access kind.
struct ClassMember {
  int field = -1;
  Procedure* method = nullptr;  // Sub or Function
  Procedure* get = nullptr;
  Procedure* let = nullptr;
  Procedure* set = nullptr;
  bool is_public = true;
};

struct ClassDef {
  std::u16string name;
  std::vector<FieldDef> fields;
  std::vector<std::unique_ptr<Procedure>> procedures;
  std::unordered_map<std::u16string, ClassMember> members;  // by folded name
  std::vector<std::pair<int, std::vector<ExprPtr>>> field_arrays;  // Dim a(3) in the class body
  std::vector<std::pair<int, ExprPtr>> field_constants;            // Const c = 1 in the class body
  Procedure* initialize = nullptr;
  Procedure* terminate = nullptr;
  Procedure* default_member = nullptr;  // the Get, Function or Sub marked Default
  const ClassMember* default_property = nullptr;  // every procedure of the default member's name
  Position position;
};

struct Program {
  Block global_code;
  std::vector<std::unique_ptr<Procedure>> procedures;
  std::vector<std::unique_ptr<ClassDef>> classes;
  std::vector<std::u16string> global_names;  // by slot
  std::unordered_map<std::u16string, int> global_slots;  // folded name -> slot
  std::vector<int> fixed_arrays;  // global slots declared with bounds (Dim a(3))
  std::vector<int> implicit_globals;  // global slots made by first use, not declared
  bool option_explicit = false;
  bool compiles_at_run_time = false;  // uses Execute or ExecuteGlobal
  // Globals the running engine made room for; slots from here on were added by code compiled
  // while it runs. -1 before an engine runs the program.
  int fixed_global_count = -1;
};

}  // namespace pelmaris::script
