#include "platform/script/nodes.h"

#include "platform/script/engine.h"
#include "platform/script/lexer.h"
#include "platform/script/regexp_object.h"
#include "platform/script/resolver.h"
#include "platform/script/text_stream.h"
#include "platform/script/variant_slots.h"

namespace pelmaris::script {
namespace {

// Arguments for C++ members, evaluated in the caller's frame; extra slots (a put's value)
// start Empty.
class ArgValues {
 public:
  ArgValues(ArgList& args, Frame& frame, std::size_t extra = 0) : values_(args.size() + extra) {
    for (ExprPtr& arg : args) {
      values_.Build([&] {
        if (const VarExpr* variable = arg ? arg->AsVariable() : nullptr) return Variant(*VariableSlot(*variable, frame));
        return arg ? arg->Eval(frame) : Variant::Missing();
      });
    }
    for (std::size_t idx = 0; idx < extra; ++idx) values_.Build([] { return Variant(); });
  }
  Variant* Data() { return values_.Data(); }
  std::span<Variant> Span() { return {values_.Data(), values_.Size()}; }

 private:
  VariantSlots<6> values_;
};

// Whether a call passes a variable or what may be an element of an array variable.
bool PassesByReference(const ArgList& args) {
  for (const ExprPtr& arg : args) {
    if (arg && (arg->AsVariable() || arg->MayBeElement())) return true;
  }
  return false;
}

// Arguments of a method call that passes variables: a variable, or an element of an array
// variable, goes by reference, as to a script procedure, and what the member stores in its
// argument (ADO's RecordsAffected) goes back to it. Any other expression, "(n)" among them,
// goes as a copy.
class ByRefArgValues {
 public:
  ByRefArgValues(ArgList& args, Frame& frame) : engine_(*frame.engine), values_(args.size()) {
    if (args.size() > kInline) heap_refs_ = std::make_unique<Variant*[]>(args.size());
    for (std::size_t idx = 0; idx < args.size(); ++idx) {
      Expr* arg = args[idx].get();
      values_.Build([&] {
        Variant* address = nullptr;
        if (const VarExpr* variable = arg ? arg->AsVariable() : nullptr) {
          address = VariableSlot(*variable, frame);
        } else if (arg && arg->MayBeElement()) {
          if (!locks_) locks_ = std::make_unique<ArrayLocks>();
          address = arg->ByRefAddress(frame, *locks_);
        }
        Refs()[idx] = address;
        if (address) return Variant(*address);
        return arg ? arg->Eval(frame) : Variant::Missing();
      });
    }
  }
  std::span<Variant> Span() { return {values_.Data(), values_.Size()}; }

  // After the call: each by-reference argument the member changed goes to its variable.
  void WriteBack() {
    Variant** refs = Refs();
    for (std::size_t idx = 0; idx < values_.Size(); ++idx) {
      Variant& value = values_.Data()[idx];
      if (!refs[idx] || value == *refs[idx]) continue;
      engine_.TakeHeldValues();  // what was read from the variable keeps the value it had
      *refs[idx] = std::move(value);
    }
  }

 private:
  static constexpr std::size_t kInline = 6;
  Variant** Refs() { return heap_refs_ ? heap_refs_.get() : inline_refs_; }

  Engine& engine_;

  VariantSlots<kInline> values_;
  std::unique_ptr<ArrayLocks> locks_;  // keeps the arrays of by-reference elements in place
  Variant* inline_refs_[kInline];      // set as each argument is built
  std::unique_ptr<Variant*[]> heap_refs_;
};

// Evaluates a method call's arguments and hands them to call, which invokes the member; then
// writes back the by-reference arguments it filled. Calls that pass no variable take the
// plain arguments: member calls are the hot path of script loops.
template <class Call>
Variant CallWithArgs(ArgList& args, Frame& frame, Call&& call) {
  if (!PassesByReference(args)) {
    ArgValues values(args, frame);
    return call(values.Span());
  }
  ByRefArgValues values(args, frame);
  Variant result = call(values.Span());
  values.WriteBack();
  return result;
}

// Array indices of one access; most arrays have few dimensions.
class IndexList {
 public:
  IndexList(ArgList& args, Frame& frame) : count_(args.size()) {
    if (count_ > kInline) heap_ = std::make_unique<std::int32_t[]>(count_);
    std::int32_t* out = Data();
    for (std::size_t idx = 0; idx < count_; ++idx) {
      if (!args[idx]) Throw(errors::kSubscriptOutOfRange);
      Variant scratch;
      out[idx] = ToLong(ValueRef(*args[idx], frame, scratch));
    }
  }
  // Indices from values worked out before: an omitted one is out of range.
  explicit IndexList(std::span<const Variant> values) : count_(values.size()) {
    if (count_ > kInline) heap_ = std::make_unique<std::int32_t[]>(count_);
    std::int32_t* out = Data();
    for (std::size_t idx = 0; idx < count_; ++idx) {
      if (values[idx].IsMissing()) Throw(errors::kSubscriptOutOfRange);
      out[idx] = ToLong(values[idx]);
    }
  }
  std::span<const std::int32_t> Span() { return {Data(), count_}; }

 private:
  static constexpr std::size_t kInline = 4;
  std::int32_t* Data() { return heap_ ? heap_.get() : inline_; }
  std::size_t count_;
  std::int32_t inline_[kInline];
  std::unique_ptr<std::int32_t[]> heap_;
};

core::Dispatch& RequireObject(const Variant& value) {
  if (!value.IsObject()) Throw(errors::kObjectRequired);
  core::Dispatch* object = value.GetObject().get();
  if (!object) Throw(errors::kObjectNotSet);
  return *object;
}

// The object to call once the arguments are evaluated: the one evaluated before them, which a
// temporary keeps alive; a variable that no longer holds it (an object's default member
// replaced it) is read again.
core::Dispatch& CurrentObject(const Variant& target, core::Dispatch& evaluated, const Variant& scratch) {
  if (&target == &scratch || (target.IsObject() && target.GetObject().get() == &evaluated)) return evaluated;
  return RequireObject(target);
}

// An object argument's default value, read inside the call, could run code that drops the
// variable holding the called object: the call then holds the object itself.
inline std::shared_ptr<core::Dispatch> HoldForObjectArgs(const Variant& target, const Variant& scratch, std::span<const Variant> values) {
  if (&target == &scratch) return nullptr;
  for (const Variant& value : values) {
    if (value.IsObject()) return target.GetObject();
  }
  return nullptr;
}

// The object a variable holds, taken only when script code is about to run (which could
// replace the variable) before Release: calls whose arguments seldom run code hold it at no cost.
class HeldObject final : public HeldValues {
 public:
  HeldObject(const Variant& variable, Engine& engine) : variable_(variable), engine_(engine) { engine_.HoldValues(*this); }
  ~HeldObject() { engine_.ReleaseValues(*this); }
  HeldObject(const HeldObject&) = delete;
  HeldObject& operator=(const HeldObject&) = delete;
  void TakeValues() override {
    if (variable_.IsObject()) object_ = variable_.GetObject();
  }
  // The object if code ran, else nullptr (the variable holds it still).
  std::shared_ptr<core::Dispatch> Release() {
    engine_.ReleaseValues(*this);
    return std::move(object_);
  }

 private:
  const Variant& variable_;
  Engine& engine_;
  std::shared_ptr<core::Dispatch> object_;
};

// Stores a value into its place: for a Let, the value was read first, an object's default member
// included (code that runs may change the variable or array stored into, found only after it).
// The old value is released once the place holds the new one (Variant's assignment): code its
// release runs (a Class_Terminate) sees the store done.
void StoreValue(Variant& target, Variant&& value, bool is_set) {
  if (is_set && !value.IsObject()) Throw(errors::kObjectRequired);
  target = std::move(value);
}

}  // namespace

void ResolveExpr(ExprPtr& expr, Resolver& resolver) {
  if (!expr) return;
  if (ExprPtr replacement = expr->Resolve(resolver)) expr = std::move(replacement);
}

void ResolveBlock(Block& block, Resolver& resolver) {
  for (StmtPtr& stmt : block) stmt->Resolve(resolver);
}

void Expr::Assign(Frame&, Variant, bool) { Throw(errors::kIllegalAssignment); }

// ---- names ----

std::unique_ptr<Expr> NameExpr::Resolve(Resolver& resolver) { return resolver.ResolveName(*this); }
Variant NameExpr::Eval(Frame&) { Throw(errors::kUndefinedVariable); }

std::unique_ptr<Expr> WithDotExpr::Resolve(Resolver& resolver) { return resolver.CurrentWith(position); }
Variant WithDotExpr::Eval(Frame&) { Throw(errors::kObjectRequired); }

namespace {

template <VarScope kScope>
class ScopedVarExpr final : public VarExpr {
 public:
  ScopedVarExpr(Position position, int slot, int local_slot) : VarExpr(position, kScope, slot, local_slot) {}
  Variant Eval(Frame& frame) override { return *At(frame); }
  const Variant& EvalRef(Frame& frame, Variant&) override { return *At(frame); }
  Variant* Address(Frame& frame) override { return At(frame); }
  void Assign(Frame& frame, Variant value, bool is_set) override {
    if (!is_set && value.IsObject()) value = DefaultValue(value);
    StoreValue(*At(frame), std::move(value), is_set);
  }

 private:
  Variant* At(Frame& frame) const { return SlotIn<kScope>(frame, slot, local_slot); }
};

}  // namespace

std::unique_ptr<VarExpr> MakeVariable(Position position, VarScope scope, int slot, int local_slot) {
  switch (scope) {
    case VarScope::Local: return std::make_unique<ScopedVarExpr<VarScope::Local>>(position, slot, local_slot);
    case VarScope::Global: return std::make_unique<ScopedVarExpr<VarScope::Global>>(position, slot, local_slot);
    case VarScope::Field: return std::make_unique<ScopedVarExpr<VarScope::Field>>(position, slot, local_slot);
    case VarScope::LateGlobal: return std::make_unique<ScopedVarExpr<VarScope::LateGlobal>>(position, slot, local_slot);
    case VarScope::GlobalOrLocal: break;
  }
  return std::make_unique<ScopedVarExpr<VarScope::GlobalOrLocal>>(position, slot, local_slot);
}

Variant UndefinedExpr::Eval(Frame&) { throw ScriptError(errors::kUndefinedVariable, ErrorText(errors::kUndefinedVariable) + u": '" + CString(name) + u"'"); }
void UndefinedExpr::Assign(Frame& frame, Variant, bool) { Eval(frame); }

Variant VariableCallExpr::Eval(Frame& frame) {
  Variant scratch;
  const Variant& value = variable->EvalRef(frame, scratch);
  if (!value.IsObject() || !value.GetObject()) throw ScriptError(errors::kTypeMismatch, ErrorText(errors::kTypeMismatch) + u": '" + CString(name) + u"'");
  std::shared_ptr<core::Dispatch> object = value.GetObject();  // the arguments may replace the variable
  return CallWithArgs(args, frame, [&](std::span<Variant> values) {
    return object->Invoke(core::kDispIdValue, core::InvokeKind::Method, values);
  });
}

Variant UndefinedCallExpr::Eval(Frame& frame) {
  if (Expr* variable = Variable(frame)) return variable->Eval(frame);
  if (const Procedure* procedure = frame.engine->FindProcedure(FoldCase(name))) {
    return frame.engine->CallProcedure(*procedure, nullptr, args, frame);
  }
  Fail(frame);
}

void UndefinedCallExpr::Assign(Frame& frame, Variant value, bool is_set) {
  Expr* variable = Variable(frame);
  if (!variable) Fail(frame);
  variable->Assign(frame, std::move(value), is_set);
}

Expr* UndefinedCallExpr::Variable(Frame& frame) {
  if (variable_) return variable_.get();
  const std::u16string folded = FoldCase(name);
  ExprPtr found;
  if (frame.procedure) {
    const std::vector<std::u16string>& names = frame.procedure->slot_names;
    for (std::size_t slot = 1; slot < names.size() && !found; ++slot) {
      if (FoldCase(names[slot]) == folded) found = MakeVariable(position, VarScope::Local, static_cast<int>(slot));
    }
  }
  const Program& program = frame.engine->GetProgram();
  auto global = program.global_slots.find(folded);
  if (!found && global != program.global_slots.end()) found = MakeVariable(position, VarScope::LateGlobal, global->second);
  if (!found) return nullptr;
  variable_ = std::make_unique<IndexExpr>(position, std::move(found), std::move(args));
  return variable_.get();
}

void UndefinedCallExpr::Fail(Frame& frame) const {
  const std::int32_t number = frame.engine->GetProgram().option_explicit ? errors::kUndefinedVariable : errors::kTypeMismatch;
  throw ScriptError(number, ErrorText(number) + u": '" + CString(name) + u"'");
}

// ---- index / default member ----

std::unique_ptr<Expr> IndexExpr::Resolve(Resolver& resolver) {
  ResolveExpr(base, resolver);
  for (ExprPtr& arg : args) ResolveExpr(arg, resolver);
  args_pure = AllPure(args);
  return CallThroughParens();
}

// "(P)(x)" and "(((P))) (x)" call P with x, as "P(x)" does, when P takes that many arguments;
// otherwise P runs without arguments and its value is indexed: "(F)(1)" is F()(1) for a
// function F without parameters.
ExprPtr IndexExpr::CallThroughParens() {
  Expr* callee = base.get();
  while (auto* paren = dynamic_cast<ParenExpr*>(callee)) callee = paren->inner.get();
  if (callee == base.get() || args.empty()) return nullptr;
  const auto count = static_cast<int>(args.size());
  if (auto* procedure = dynamic_cast<ProcCallExpr*>(callee); procedure && procedure->args.empty() &&
                                                               static_cast<int>(procedure->procedure->params.size()) == count) {
    return std::make_unique<ProcCallExpr>(position, procedure->procedure, std::move(args), procedure->with_me);
  }
  if (auto* builtin = dynamic_cast<BuiltinCallExpr*>(callee); builtin && builtin->args.empty() &&
                                                              count >= builtin->function->min_args && count <= builtin->function->max_args) {
    return std::make_unique<BuiltinCallExpr>(position, builtin->function, std::move(args));
  }
  return nullptr;
}

// Elements are copied: a later argument could resize the array under a reference.
const Variant& IndexExpr::EvalRef(Frame& frame, Variant& scratch) {
  scratch = Eval(frame);
  return scratch;
}

Variant IndexExpr::Eval(Frame& frame) {
  Variant holder_scratch;
  const Variant& holder = ValueRef(*base, frame, holder_scratch);
  if (holder.IsArray()) {
    std::shared_ptr<core::SafeArray> array = holder.GetArray();  // the indices may run code that drops it
    IndexList indices(args, frame);
    std::optional<std::size_t> offset = array->Offset(indices.Span());
    if (!offset) Throw(errors::kSubscriptOutOfRange);
    return array->At(*offset);
  }
  if (holder.IsObject()) {
    core::Dispatch& object = RequireObject(holder);
    if (&holder == &holder_scratch || args_pure) {
      return CallWithArgs(args, frame, [&](std::span<Variant> values) {
        core::Dispatch& current = CurrentObject(holder, object, holder_scratch);
        const std::shared_ptr<core::Dispatch> hold = HoldForObjectArgs(holder, holder_scratch, values);
        return current.Invoke(core::kDispIdValue, core::InvokeKind::PropertyGet, values);
      });
    }
    std::shared_ptr<core::Dispatch> keep = holder.GetObject();  // the arguments may replace the variable
    return CallWithArgs(args, frame, [&](std::span<Variant> values) {
      return keep->Invoke(core::kDispIdValue, core::InvokeKind::PropertyGet, values);
    });
  }
  if (args.empty()) return holder;
  Throw(errors::kTypeMismatch);
}

// Only an element of an array variable binds: an element of a nested array is a value here,
// as it is when assigned to (a(0)(1) = x leaves a unchanged).
Variant* IndexExpr::ByRefAddress(Frame& frame, ArrayLocks& locks) {
  Variant* holder = VariableAddress(*base, frame);
  if (!holder || !holder->IsArray()) return nullptr;
  IndexList indices(args, frame);
  if (!holder->IsArray()) Throw(errors::kTypeMismatch);  // the indices replaced the variable
  core::SafeArray& array = OwnArray(*holder);
  std::optional<std::size_t> offset = array.Offset(indices.Span());
  if (!offset) Throw(errors::kSubscriptOutOfRange);
  locks.Lock(holder->GetArray());
  return &array.At(*offset);
}

void IndexExpr::Assign(Frame& frame, Variant value, bool is_set) {
  Variant* address = base->Address(frame);
  Variant holder_value;
  if (!address) {
    holder_value = base->Eval(frame);
    address = &holder_value;
  }
  if (address->IsArray()) {
    // An element: the value first, its default member included, then the indices, then the
    // array as they left the variable (code they run may resize or replace it).
    if (!is_set && value.IsObject()) {
      value = DefaultValue(value);
      if (address != &holder_value) address = base->Address(frame);
    }
    IndexList indices(args, frame);
    if (!address->IsArray()) Throw(errors::kTypeMismatch);  // the value or the indices replaced the variable
    core::SafeArray& array = OwnArray(*address);
    std::optional<std::size_t> offset = array.Offset(indices.Span());
    if (!offset) Throw(errors::kSubscriptOutOfRange);
    StoreValue(array.At(*offset), std::move(value), is_set);
    return;
  }
  if (address->IsObject()) {
    // obj(args) = v assigns through the default member's Property Let (Set obj(args) = o through
    // its Property Set), as obj.Item(args) = v does: the object first, as a call's target, then
    // the value, then the arguments.
    Variant object_holder = *address;  // the value's default member or the arguments may replace the variable
    Variant stored = std::move(value);  // released before the object, on an error too
    core::Dispatch& object = RequireObject(object_holder);
    if (!is_set && stored.IsObject()) stored = DefaultValue(stored);
    ArgValues values(args, frame, 1);
    values.Data()[args.size()] = std::move(stored);
    object.Invoke(core::kDispIdValue, is_set ? core::InvokeKind::PropertyPutRef : core::InvokeKind::PropertyPut, values.Span());
    return;
  }
  Throw(errors::kTypeMismatch);
}

// ---- calls ----

std::unique_ptr<Expr> ProcCallExpr::Resolve(Resolver& resolver) {
  for (ExprPtr& arg : args) ResolveExpr(arg, resolver);
  return nullptr;
}

Variant ProcCallExpr::Eval(Frame& frame) {
  if (procedure->kind == ProcKind::PropertyLet || procedure->kind == ProcKind::PropertySet) Throw(errors::kNotSupported);
  return frame.engine->CallProcedure(*procedure, with_me ? frame.me : nullptr, args, frame);
}

void ProcCallExpr::Assign(Frame& frame, Variant value, bool is_set) {
  if (!with_me || !procedure->owner) Throw(errors::kIllegalAssignment);
  const ClassMember& member = procedure->owner->members[FoldCase(procedure->name)];
  const Procedure* setter = is_set && member.set ? member.set : member.let ? member.let : member.set;
  if (!setter) Throw(errors::kIllegalAssignment);
  std::vector<Variant> values;
  EvalArgs(args, frame, values);
  values.push_back(is_set ? std::move(value) : LetValue(std::move(value)));
  frame.engine->CallWithValues(*setter, frame.me, values);
}

std::unique_ptr<Expr> BuiltinCallExpr::Resolve(Resolver& resolver) {
  for (ExprPtr& arg : args) ResolveExpr(arg, resolver);
  args_pure_ = AllPure(args);
  return nullptr;
}

BuiltinCallExpr::BuiltinCallExpr(Position position, const BuiltinFunction* function, ArgList args)
    : Expr(position), function(function), args(std::move(args)), args_pure_(AllPure(this->args)) {
  count_ = static_cast<int>(this->args.size());
  while (count_ > 0 && !this->args[count_ - 1]) --count_;
  count_fits_ = count_ >= function->min_args && count_ <= function->max_args;
  for (int idx = 0; idx < function->min_args && count_fits_; ++idx) count_fits_ = this->args[idx] != nullptr;
}

namespace {

// Code about to run (a call among a built-in's arguments, an object's default value) may change
// the variables the earlier arguments were read from: they are taken into their slots first.
void KeepValues(std::span<const Variant*> earlier, Variant* slots) {
  for (std::size_t idx = 0; idx < earlier.size(); ++idx) {
    if (earlier[idx] && earlier[idx] != &slots[idx]) earlier[idx] = &(slots[idx] = *earlier[idx]);
  }
}

}  // namespace

// An argument as the built-in sees it (an object as its default value, unless the built-in
// takes objects); nullptr for an omitted one. before_default runs before an object's default
// value is read.
template <class BeforeDefault>
const Variant* BuiltinCallExpr::PlainArg(std::size_t idx, Frame& frame, Variant& slot, BeforeDefault&& before_default) {
  Expr* arg = args[idx].get();
  if (!arg) return nullptr;
  const Variant* value = &ValueRef(*arg, frame, slot);
  if (function->raw_objects || !value->IsObject() || !value->GetObject()) return value;
  before_default();
  slot = DefaultValue(*value);
  return &slot;
}

template <class Done>
decltype(auto) BuiltinCallExpr::WithArgs(Frame& frame, Done&& done) {
  if (!count_fits_) Throw(errors::kWrongArgCount);
  if (count_ == 1) {  // most built-ins take one argument: no lists to build
    Variant slot;
    const Variant* value = PlainArg(0, frame, slot, [] {});
    return done(BuiltinArgs(&value, 1), std::span<Variant>(&slot, 1));
  }
  // Scratch values are built only for the arguments there are.
  constexpr std::size_t kInlineBuiltinArgs = 8;
  const auto size = static_cast<std::size_t>(count_);
  VariantSlots<kInlineBuiltinArgs> scratch(size);
  const Variant* inline_pointers[kInlineBuiltinArgs];
  std::unique_ptr<const Variant*[]> heap_pointers;
  if (size > kInlineBuiltinArgs) heap_pointers = std::make_unique<const Variant*[]>(size);
  const Variant** pointers = heap_pointers ? heap_pointers.get() : inline_pointers;
  for (std::size_t idx = 0; idx < size; ++idx) {
    Variant& slot = scratch.Build([] { return Variant(); });
    const auto keep_earlier = [&] { KeepValues(std::span<const Variant*>(pointers, idx), scratch.Data()); };
    if (!args_pure_) keep_earlier();
    pointers[idx] = PlainArg(idx, frame, slot, keep_earlier);
  }
  return done(BuiltinArgs(pointers, size), std::span<Variant>(scratch.Data(), size));
}

namespace {

// The argument that is the built-in's result as it stands, if any; temporary tells whether it
// is one of the call's own temporaries, which may be handed on.
const Variant* AsIs(const BuiltinFunction& function, BuiltinArgs values, std::span<Variant> temporaries, bool& temporary) {
  const Variant* same = function.as_is ? function.as_is(values) : nullptr;
  temporary = same && same >= temporaries.data() && same < temporaries.data() + temporaries.size();
  return same;
}

}  // namespace

Variant BuiltinCallExpr::Eval(Frame& frame) {
  return WithArgs(frame, [&](BuiltinArgs values, std::span<Variant> temporaries) -> Variant {
    bool temporary = false;
    const Variant* same = AsIs(*function, values, temporaries, temporary);
    if (!same) return function->fn(frame, values);
    if (temporary) return std::move(*const_cast<Variant*>(same));
    return *same;
  });
}

const Variant& BuiltinCallExpr::EvalRef(Frame& frame, Variant& scratch) {
  return WithArgs(frame, [&](BuiltinArgs values, std::span<Variant> temporaries) -> const Variant& {
    bool temporary = false;
    const Variant* same = AsIs(*function, values, temporaries, temporary);
    if (same && !temporary) return *same;
    scratch = same ? std::move(*const_cast<Variant*>(same)) : function->fn(frame, values);
    return scratch;
  });
}

// ---- members ----

std::unique_ptr<Expr> MemberExpr::Resolve(Resolver& resolver) {
  ResolveExpr(object, resolver);
  for (ExprPtr& arg : args) ResolveExpr(arg, resolver);
  args_pure = AllPure(args);
  if (name_text.IsEmpty()) name_text = CString(name);
  // A key that is a literal or a variable runs no code that could replace the collection.
  auto* item = dynamic_cast<IndexExpr*>(object.get());
  const bool item_value = item && args.empty() && FoldCase(name) == u"value" && item->base->AsVariable() &&
                          item->args.size() == 1 && item->args[0] &&
                          (item->args[0]->IsLiteral() || item->args[0]->AsVariable());
  item_of_variable_ = item_value ? item : nullptr;
  return nullptr;
}

namespace {

core::DispId LookupMember(core::Dispatch& object, MemberExpr& member) {
  const void* key = object.MemberTableKey();
  if (key && key == member.cached_key) return member.cached_id;
  core::DispId id = object.GetIdOfName(member.name_text);
  if (id == core::kDispIdUnknown) Throw(errors::kNotSupported);
  if (key) {
    member.cached_key = key;
    member.cached_id = id;
    const auto kind = member.has_parens ? core::InvokeKind::Method : core::InvokeKind::PropertyGet;
    member.cached_write = member.args.size() == 1 && member.args[0] && TextStreamObject::IsWrite(object, id, kind, 1);
  }
  return id;
}

const ClassMember& ScriptMember(ScriptObject& object, MemberExpr& member) {
  if (member.cached_member_class == object.MemberTableKey()) return *member.cached_member;
  const ClassMember* found = object.FindMember(FoldCase(member.name));
  if (!found) Throw(errors::kNotSupported);
  member.cached_member_class = object.MemberTableKey();
  member.cached_member = found;
  return *found;
}

}  // namespace

// Script class instances are told apart from C++ objects once per call site and class.
ScriptObject* AsScriptObject(core::Dispatch& dispatch, const void* key, MemberExpr& member) {
  if (key && key == member.cached_key) return nullptr;
  if (key && key == member.cached_class) return static_cast<ScriptObject*>(&dispatch);
  auto* script_object = dynamic_cast<ScriptObject*>(&dispatch);
  if (script_object) member.cached_class = key;
  return script_object;
}

ItemValueReader MemberExpr::ItemReader(const Variant& collection) {
  if (!collection.IsObject() || !collection.GetObject()) return nullptr;
  const void* key = collection.GetObject()->MemberTableKey();
  if (!key) return nullptr;
  if (key != item_class_) {
    item_class_ = key;
    item_reader_ = FindItemValueReader(key);
  }
  return item_reader_;
}

Variant MemberExpr::Eval(Frame& frame) {
  if (item_of_variable_) {
    // Reading the variable and the key runs nothing: when the collection has no reader, or the
    // key is an object whose default value could run code that replaces the collection, the
    // call below reads them again.
    const Variant& collection = *VariableSlot(*item_of_variable_->base->AsVariable(), frame);
    if (ItemValueReader reader = ItemReader(collection)) {
      Variant scratch;
      const Variant& key = ValueRef(*item_of_variable_->args[0], frame, scratch);
      if (!key.IsObject()) return reader(*collection.GetObject(), key);
    }
  }
  Variant scratch;
  const Variant& target = ValueRef(*object, frame, scratch);
  core::Dispatch& dispatch = RequireObject(target);
  const void* key = dispatch.MemberTableKey();
  const bool cached = key && key == cached_key;  // a C++ object whose member this site knows
  if (!cached) {
    if (ScriptObject* script_object = AsScriptObject(dispatch, key, *this)) return CallScriptMember(*script_object, target, frame);
  }
  core::DispId id = cached ? cached_id : LookupMember(dispatch, *this);
  core::InvokeKind kind = has_parens ? core::InvokeKind::Method : core::InvokeKind::PropertyGet;
  if (cached && cached_write) {
    return CallWrite(target, dispatch, kind, scratch, frame);
  }
  if (&target == &scratch || args_pure) {
    return CallWithArgs(args, frame, [&](std::span<Variant> values) {
      core::Dispatch& current = CurrentObject(target, dispatch, scratch);
      const std::shared_ptr<core::Dispatch> hold = HoldForObjectArgs(target, scratch, values);
      return current.Invoke(&current == &dispatch ? id : LookupMember(current, *this), kind, values);
    });
  }
  // The arguments may run code that replaces the object's variable; the call goes to the
  // object as it was before them.
  std::shared_ptr<core::Dispatch> keep = target.GetObject();
  return CallWithArgs(args, frame, [&](std::span<Variant> values) { return keep->Invoke(id, kind, values); });
}

// stream.Write value, a few times per field of the cube script's rows: the value is written
// where it stands instead of being copied into an argument list. Write never stores into its
// argument, so nothing goes back to a variable passed.
Variant MemberExpr::CallWrite(const Variant& target, core::Dispatch& stream, core::InvokeKind kind, const Variant& scratch, Frame& frame) {
  std::shared_ptr<core::Dispatch> keep;
  Variant value_scratch;
  const Variant& value = [&]() -> const Variant& {
    if (&target == &scratch || args_pure) return ValueRef(*args[0], frame, value_scratch);
    HeldObject held(target, *frame.engine);  // the argument may run code that replaces the variable
    const Variant& evaluated = ValueRef(*args[0], frame, value_scratch);
    keep = held.Release();
    return evaluated;
  }();
  if (!keep && value.IsObject()) keep = HoldForObjectArgs(target, scratch, {&value, 1});
  core::Dispatch& current = keep ? *keep : CurrentObject(target, stream, scratch);
  if (&current == &stream && !value.IsObject()) {  // an object's default value could drop its variable
    static_cast<TextStreamObject&>(stream).WriteValue(value);
    return Variant();
  }
  Variant copy = value;
  return current.Invoke(LookupMember(current, *this), kind, {&copy, 1});
}

namespace {

// A property that takes no arguments, given some: they go to its value's default member.
bool TakesNoArguments(const Procedure* procedure, const ArgList& args) {
  return procedure && procedure->kind == ProcKind::PropertyGet && procedure->params.empty() && !args.empty();
}

// value(args) where value is what a field or a property gave: an element of an array, or the
// default member of an object (Let or Set into it when put holds a value).
Variant IndexValue(Variant& value, std::span<Variant> values, Variant* put, bool is_set) {
  if (value.IsArray()) {
    std::optional<std::size_t> offset = value.GetArray()->Offset(IndexList(values).Span());
    if (!offset) Throw(errors::kSubscriptOutOfRange);
    if (!put) return value.GetArray()->At(*offset);
    StoreValue(OwnArray(value).At(*offset), std::move(*put), is_set);
    return Variant();
  }
  if (!value.IsObject()) Throw(errors::kTypeMismatch);
  const Variant object = value;  // the default member may drop the value's own holder
  core::Dispatch& dispatch = RequireObject(object);
  if (!put) return dispatch.Invoke(core::kDispIdValue, core::InvokeKind::PropertyGet, values);
  std::vector<Variant> with_value(values.begin(), values.end());
  with_value.push_back(std::move(*put));
  dispatch.Invoke(core::kDispIdValue, is_set ? core::InvokeKind::PropertyPutRef : core::InvokeKind::PropertyPut, with_value);
  return Variant();
}

}  // namespace

// The object stays alive through the call, and its arguments are worked out before the field
// or property they index is read: obj.arr(Grow()) reads the array Grow left there.
Variant MemberExpr::CallScriptMember(ScriptObject& script_object, const Variant& target, Frame& frame) {
  std::shared_ptr<core::Dispatch> keep = target.GetObject();  // the call may drop the variable's reference
  const ClassMember& member = ScriptMember(script_object, *this);
  if (member.field >= 0 && (!has_parens || args.empty())) return script_object.Fields()[member.field];
  if (member.field >= 0 || TakesNoArguments(member.get, args)) {
    ArgValues values(args, frame);
    Variant value = member.field >= 0 ? script_object.Fields()[member.field] : frame.engine->CallWithValues(*member.get, &script_object, {});
    return IndexValue(value, values.Span(), nullptr, false);
  }
  const Procedure* procedure = member.get ? member.get : member.method;
  if (!procedure) Throw(errors::kNotSupported);
  return frame.engine->CallProcedure(*procedure, &script_object, args, frame);
}

void MemberExpr::Assign(Frame& frame, Variant assigned, bool is_set) {
  Variant target = object->Eval(frame);
  // The object stays held while the statement's value is released, on an error too.
  Variant value = std::move(assigned);
  core::Dispatch& dispatch = RequireObject(target);
  if (!is_set) value = LetValue(std::move(value));
  if (ScriptObject* script_pointer = AsScriptObject(dispatch, dispatch.MemberTableKey(), *this)) {
    ScriptObject& script_object = *script_pointer;
    const ClassMember& member = ScriptMember(script_object, *this);
    if (member.field >= 0 && args.empty()) {
      StoreValue(script_object.Fields()[member.field], std::move(value), is_set);
      return;
    }
    // obj.arr(i) = v and obj.d(k) = v: the arguments first, then the field as they left it.
    if (member.field >= 0) {
      ArgValues values(args, frame);
      IndexValue(script_object.Fields()[member.field], values.Span(), &value, is_set);
      return;
    }
    if (TakesNoArguments(member.get, args) && !member.let && !member.set) {
      ArgValues values(args, frame);
      Variant property = frame.engine->CallWithValues(*member.get, &script_object, {});
      IndexValue(property, values.Span(), &value, is_set);
      return;
    }
    const Procedure* setter = is_set && member.set ? member.set : member.let ? member.let : member.set;
    if (!setter) Throw(errors::kNotSupported);
    std::vector<Variant> values;
    EvalArgs(args, frame, values);
    values.push_back(std::move(value));
    frame.engine->CallWithValues(*setter, &script_object, values);
    return;
  }
  core::DispId id = LookupMember(dispatch, *this);
  ArgValues values(args, frame, 1);
  values.Data()[args.size()] = std::move(value);
  const auto kind = is_set ? core::InvokeKind::PropertyPutRef : core::InvokeKind::PropertyPut;
  if (args.empty()) {
    dispatch.Invoke(id, kind, values.Span());
    return;
  }
  // obj.Fields(key) = v where Fields takes no arguments: the value the property gives takes
  // them, by its default member.
  try {
    dispatch.Invoke(id, kind, values.Span());
  } catch (const core::DispatchError& error) {
    if (error.Number() != core::dispatch_errors::kWrongArgCount) throw;
    Variant property = dispatch.Invoke(id, core::InvokeKind::PropertyGet, {});
    if (!property.IsObject() || !property.GetObject()) throw;
    std::span<Variant> all = values.Span();
    IndexValue(property, all.first(args.size()), &all.back(), is_set);
  }
}

std::unique_ptr<Expr> MeExpr::Resolve(Resolver& resolver) {
  if (!resolver.CurrentClass()) throw CompileError(position.line, position.column, u"Invalid use of 'Me' keyword");
  return nullptr;
}

Variant MeExpr::Eval(Frame& frame) {
  if (!frame.me) Throw(errors::kObjectRequired);
  return Variant(frame.me->shared_from_this());
}

// "New RegExp" is the built-in object even where the script declares a class of that name.
std::unique_ptr<Expr> NewExpr::Resolve(Resolver& resolver) {
  regexp = FoldCase(class_name) == u"regexp";
  if (!regexp) class_def = resolver.FindClass(class_name);
  return nullptr;
}

Variant NewExpr::Eval(Frame& frame) {
  if (regexp) return Variant(std::static_pointer_cast<core::Dispatch>(std::make_shared<RegExpObject>()));
  ClassDef* class_def = this->class_def ? this->class_def : frame.engine->FindClass(FoldCase(class_name));
  if (!class_def) Throw(errors::kClassNotDefined);
  return Variant(std::static_pointer_cast<core::Dispatch>(frame.engine->NewObject(*class_def)));
}

// ---- operators ----

std::unique_ptr<Expr> BinaryExpr::Resolve(Resolver& resolver) {
  ResolveExpr(left, resolver);
  ResolveExpr(right, resolver);
  right_pure_ = right->IsPure();
  return nullptr;
}

Variant BinaryExpr::Eval(Frame& frame) {
  if (op == BinaryOp::Concat) {
    // The left value is our own copy: appending to it keeps long "a" & "b" & ... chains linear.
    Variant a = left->Eval(frame);
    Variant right_scratch;
    const Variant& b = right->EvalRef(frame, right_scratch);
    if (!a.IsString() || !b.IsString()) {
      // The left object's default member may change the variable the right operand names.
      if (a.IsObject() && &b != &right_scratch) return Concatenate(a, Variant(b));
      return Concatenate(a, b);
    }
    if (static_cast<std::size_t>(a.GetString().GetLength()) + static_cast<std::size_t>(b.GetString().GetLength()) > kMaxStringLength) {
      Throw(14);  // Out of string space
    }
    a.GetString() += b.GetString();
    return a;
  }
  // An operand is read where it stands only while nothing can change it: a right operand that
  // runs code (a call), or an object operand whose default value is read by the operator, may
  // change the variable the other operand names.
  Variant left_scratch;
  Variant right_scratch;
  const Variant* left_value = &ValueRef(*left, frame, left_scratch);
  if (!right_pure_ && left_value != &left_scratch) left_value = &(left_scratch = *left_value);
  const Variant* right_value = &ValueRef(*right, frame, right_scratch);
  if (right_value->IsObject() && left_value != &left_scratch) left_value = &(left_scratch = *left_value);
  if (left_value->IsObject() && right_value != &right_scratch) right_value = &(right_scratch = *right_value);
  const Variant& a = *left_value;
  const Variant& b = *right_value;
  switch (op) {
    case BinaryOp::Concat: return Concatenate(a, b);
    case BinaryOp::Add: case BinaryOp::Sub: case BinaryOp::Mul: case BinaryOp::Div:
    case BinaryOp::IntDiv: case BinaryOp::Mod: case BinaryOp::Pow:
      return Arithmetic(op, a, b);
    case BinaryOp::And: case BinaryOp::Or: case BinaryOp::Xor: case BinaryOp::Eqv: case BinaryOp::Imp:
      return Logical(op, a, b);
    case BinaryOp::Is: {
      if (!a.IsObject() || !b.IsObject()) Throw(errors::kObjectRequired);
      return Variant(a.GetObject() == b.GetObject());
    }
    default:
      return Comparison(op, a, b, left->IsLiteral(), right->IsLiteral());
  }
}

std::unique_ptr<Expr> UnaryExpr::Resolve(Resolver& resolver) {
  ResolveExpr(operand, resolver);
  return nullptr;
}

Variant UnaryExpr::Eval(Frame& frame) {
  Variant value = operand->Eval(frame);
  switch (op) {
    case UnaryOp::Negate: return Negate(value);
    case UnaryOp::Not: return LogicalNot(value);
    default: return value;  // +obj is the object itself
  }
}

std::unique_ptr<Expr> ParenExpr::Resolve(Resolver& resolver) {
  ResolveExpr(inner, resolver);
  return nullptr;
}

}  // namespace pelmaris::script
