#include <cmath>
#include <new>

#include "platform/script/engine.h"
#include "platform/script/nodes.h"
#include "platform/script/resolver.h"
#include "platform/script/variant_slots.h"

namespace pelmaris::script {
namespace {

// Arrays larger than this raise "Out of memory" instead of exhausting the machine.
constexpr std::size_t kMaxArrayElements = std::size_t{1} << 27;

ScriptError FromException(const std::exception& error) {
  if (dynamic_cast<const std::bad_alloc*>(&error) || dynamic_cast<const std::length_error*>(&error)) {
    return ScriptError(errors::kOutOfMemory);
  }
  if (const auto* dispatch_error = dynamic_cast<const core::DispatchError*>(&error)) {
    return ScriptError(dispatch_error->Number(), dispatch_error->Description(), dispatch_error->Source());
  }
  // Failures of C++ objects keep their own text; the number is the generic failure code.
  return ScriptError(static_cast<std::int32_t>(0x80004005u), CString(error.what()));
}

bool HandleError(ScriptError& error, const Stmt& stmt, Frame& frame) {
  if (error.line == 0) {
    error.line = stmt.position.line;
    error.column = stmt.position.column;
  }
  if (!frame.resume_next) return false;
  frame.engine->RecordError(error);
  return true;
}

// Runs a test that guards a block. Under On Error Resume Next a failing test resumes with the
// statement after it, usually the first one of the guarded block: the test then answers
// on_error.
template <typename Test>
bool TestOrResume(Test test, const Stmt& stmt, Frame& frame, bool on_error = true) {
  if (!frame.resume_next) return test();
  try {
    return test();
  } catch (ScriptError& error) {
    if (!HandleError(error, stmt, frame)) throw;
  } catch (const std::exception& failure) {
    ScriptError error = FromException(failure);
    if (!HandleError(error, stmt, frame)) throw error;
  }
  return on_error;
}

bool ConditionHolds(Expr& condition, const Stmt& stmt, Frame& frame) {
  return TestOrResume([&] {
    Variant scratch;
    return IsTrue(condition.EvalRef(frame, scratch));
  }, stmt, frame);
}

}  // namespace

Flow ExecBlock(const Block& block, Frame& frame) {
  for (const StmtPtr& stmt : block) {
    try {
      Flow flow = stmt->Exec(frame);
      if (flow != Flow::Normal) return flow;
    } catch (ScriptError& error) {
      if (!HandleError(error, *stmt, frame)) throw;
    } catch (const std::exception& failure) {
      ScriptError error = FromException(failure);
      if (!HandleError(error, *stmt, frame)) throw error;
    }
  }
  return Flow::Normal;
}

void CallStmt::Resolve(Resolver& resolver) {
  auto* name = dynamic_cast<NameExpr*>(call.get());
  if (!name) return ResolveExpr(call, resolver);
  name->call_target = true;
  ExprPtr resolved = name->Resolve(resolver);
  // "n 0" with a variable n: resolution dropped the arguments of a name without parentheses.
  if (auto* variable = dynamic_cast<VarExpr*>(resolved.get()); variable && !name->has_parens) {
    resolved = std::make_unique<VariableCallExpr>(position, std::move(resolved), std::move(name->args), name->name);
  }
  call = std::move(resolved);
}

Flow CallStmt::Exec(Frame& frame) {
  call->Eval(frame);
  return Flow::Normal;
}

void AssignStmt::Resolve(Resolver& resolver) {
  ResolveExpr(target, resolver);
  ResolveExpr(value, resolver);
  if (!is_set) FindAppendedPieces();
}

void AssignStmt::FindAppendedPieces() {
  const auto* variable = dynamic_cast<const VarExpr*>(target.get());
  if (!variable) return;
  std::vector<Expr*> pieces;
  Expr* node = value.get();
  while (auto* concat = dynamic_cast<BinaryExpr*>(node)) {
    if (concat->op != BinaryOp::Concat) return;
    pieces.push_back(concat->right.get());
    node = concat->left.get();
  }
  const auto* first = dynamic_cast<const VarExpr*>(node);
  if (pieces.empty() || !first || first->scope != variable->scope || first->slot != variable->slot) return;
  appended_.assign(pieces.rbegin(), pieces.rend());
}

namespace {

// The pieces of "s = s & a & b", read where they stand. Script code run while they are read (a
// call, an object's default member) may change the text or what earlier pieces read, so before
// it runs the text and those pieces are copied, and later pieces are kept as values.
class AppendedPieces final : public HeldValues {
 public:
  AppendedPieces(const Variant& text, std::size_t count, Engine& engine) : text_(text), engine_(engine), scratch_(count) {
    if (count > kInlinePieces) heap_parts_ = std::make_unique<const Variant*[]>(count);
    parts_ = heap_parts_ ? heap_parts_.get() : inline_parts_;
    engine_.HoldValues(*this);
  }
  ~AppendedPieces() { Release(); }
  AppendedPieces(const AppendedPieces&) = delete;
  AppendedPieces& operator=(const AppendedPieces&) = delete;

  // An object piece is joined as its default value, read at once: s & o & Len(s) reads Len(s)
  // after o's default member ran, and an error there reads no later piece.
  void Read(Expr& piece, Frame& frame) {
    Variant& slot = scratch_.Build([] { return Variant(); });
    const Variant* value = &piece.EvalRef(frame, slot);
    if (value->IsObject()) {
      Variant plain = DefaultValue(*value);
      value = &(slot = std::move(plain));
    } else if (taken_ && value != &slot) {
      value = &(slot = *value);
    }
    parts_[read_++] = value;
  }
  // Stops holding: script code run from here on sees no pieces held.
  void Release() {
    if (!released_) engine_.ReleaseValues(*this);
    released_ = true;
  }
  void TakeValues() override {
    taken_ = true;
    text_before_ = text_;
    for (std::size_t idx = 0; idx < read_; ++idx) {
      Variant& slot = scratch_.Data()[idx];
      if (parts_[idx] != &slot) parts_[idx] = &(slot = *parts_[idx]);
    }
  }
  bool Taken() const { return taken_; }
  Variant& TextBefore() { return text_before_; }
  std::span<const Variant* const> Parts() const { return {parts_, read_}; }

 private:
  static constexpr std::size_t kInlinePieces = 8;
  const Variant& text_;
  Engine& engine_;
  VariantSlots<kInlinePieces> scratch_;
  const Variant* inline_parts_[kInlinePieces];
  std::unique_ptr<const Variant*[]> heap_parts_;
  const Variant** parts_;
  std::size_t read_ = 0;
  bool taken_ = false;
  bool released_ = false;
  Variant text_before_;
};

}  // namespace

// Growing a text in a loop stays linear. Every piece is read before the text grows, as the
// language joins values it has read (s & Len(s), s & s). A failing piece leaves the text as it
// was.
void AssignStmt::AppendInPlace(Variant& text, Frame& frame) {
  AppendedPieces pieces(text, appended_.size(), *frame.engine);
  for (Expr* piece : appended_) pieces.Read(*piece, frame);
  pieces.Release();
  // Script code ran: the pieces join the text as it was, one by one, as written.
  if (pieces.Taken()) {
    Variant joined = std::move(pieces.TextBefore());
    for (const Variant* part : pieces.Parts()) joined = Concatenate(joined, *part);
    text = std::move(joined);
    return;
  }
  // The text stays a text that begins with its old value: a piece that is the text itself is
  // that beginning.
  const std::size_t original_length = text.GetString().Str().size();
  try {
    for (const Variant* piece : pieces.Parts()) {
      const Variant& part = *piece;
      if (!part.IsString()) {
        text = Concatenate(text, part);
        continue;
      }
      std::u16string& grown = text.GetString().Str();
      const std::size_t added = &part == &text ? original_length : part.GetString().Str().size();
      if (grown.size() + added > kMaxStringLength) Throw(14);  // Out of string space
      if (&part == &text) grown.append(grown, 0, original_length);
      else grown += part.GetString().Str();
    }
  } catch (...) {
    if (text.IsString() && text.GetString().Str().size() > original_length) text.GetString().Str().resize(original_length);
    throw;
  }
}

Flow AssignStmt::Exec(Frame& frame) {
  if (!appended_.empty()) {
    Variant* text = target->Address(frame);
    if (text->IsString()) {
      AppendInPlace(*text, frame);
      return Flow::Normal;
    }
  }
  if (const VarExpr* variable = target->AsVariable(); variable && !is_set) {
    // A variable's Let, the commonest statement, without the target's virtual call. The slot
    // is found once the value is known: evaluating it may give a global its first value.
    Variant result = value->Eval(frame);
    if (result.IsObject()) result = DefaultValue(result);
    *VariableSlot(*variable, frame) = std::move(result);
    return Flow::Normal;
  }
  target->Assign(frame, value->Eval(frame), is_set);
  return Flow::Normal;
}

void IfStmt::Resolve(Resolver& resolver) {
  for (auto& [condition, body] : branches) {
    ResolveExpr(condition, resolver);
    ResolveBlock(body, resolver);
  }
  ResolveBlock(else_block, resolver);
}

Flow IfStmt::Exec(Frame& frame) {
  for (auto& [condition, body] : branches) {
    if (ConditionHolds(*condition, *this, frame)) return ExecBlock(body, frame);
  }
  return ExecBlock(else_block, frame);
}

void SelectStmt::Resolve(Resolver& resolver) {
  ResolveExpr(subject, resolver);
  for (auto& [tests, body] : cases) {
    for (CaseTest& test : tests) {
      ResolveExpr(test.first, resolver);
      ResolveExpr(test.last, resolver);
    }
    ResolveBlock(body, resolver);
  }
  ResolveBlock(else_block, resolver);
  whole_cases_.clear();
  for (auto& [tests, body] : cases) {
    for (CaseTest& test : tests) {
      auto* literal = test.kind == CaseTest::Value ? dynamic_cast<LiteralExpr*>(test.first.get()) : nullptr;
      if (!literal || !IsSmallWhole(literal->value)) {
        whole_cases_.clear();
        return;
      }
      whole_cases_.push_back(literal->value.Int());
    }
  }
}

namespace {

bool Matches(const Variant& value, CaseTest& test, bool value_literal, Frame& frame) {
  bool first_literal = test.first->IsLiteral();
  // A literal is read where it stands; anything else is copied, as the test may run code.
  Variant first_copy;
  const Variant& first = first_literal ? test.first->EvalRef(frame, first_copy) : (first_copy = test.first->Eval(frame));
  switch (test.kind) {
    case CaseTest::Value: {
      std::optional<int> result = Compare(value, first, false, value_literal, first_literal);
      return result && *result == 0;
    }
    case CaseTest::Range: {
      Variant last = test.last->Eval(frame);
      std::optional<int> low = Compare(value, first, false, value_literal, first_literal);
      std::optional<int> high = Compare(value, last, false, value_literal, test.last->IsLiteral());
      return low && high && *low >= 0 && *high <= 0;
    }
    default:
      return IsTrue(Comparison(test.op, value, first, value_literal, first_literal));
  }
}

}  // namespace

Flow SelectStmt::Exec(Frame& frame) {
  Variant value;
  bool subject_failed = TestOrResume([&] {
    value = subject->Eval(frame);
    if (value.IsObject()) value = DefaultValue(value);
    return false;
  }, *this, frame);
  // A failed subject resumes in the first Case block.
  if (subject_failed && !cases.empty()) return ExecBlock(cases.front().second, frame);
  if (!whole_cases_.empty() && IsSmallWhole(value)) return ExecWholeCase(value.Int(), frame);
  for (auto& [tests, body] : cases) {
    for (CaseTest& test : tests) {
      if (TestOrResume([&] { return Matches(value, test, subject->IsLiteral(), frame); }, *this, frame)) {
        return ExecBlock(body, frame);
      }
    }
  }
  return ExecBlock(else_block, frame);
}

// Select Case VarType(x) and the like: whole-number cases against a whole number compare as
// numbers, with nothing to evaluate and nothing that can fail.
Flow SelectStmt::ExecWholeCase(std::int64_t value, Frame& frame) {
  auto whole = whole_cases_.begin();
  for (auto& [tests, body] : cases) {
    for (std::size_t idx = 0; idx < tests.size(); ++idx) {
      if (*whole++ == value) return ExecBlock(body, frame);
    }
  }
  return ExecBlock(else_block, frame);
}

void ForStmt::Resolve(Resolver& resolver) {
  ResolveExpr(counter, resolver);
  ResolveExpr(from, resolver);
  ResolveExpr(to, resolver);
  ResolveExpr(step, resolver);
  ResolveBlock(body, resolver);
}

namespace {

// A bound or step is read once, as a number: "1" To "10" Step "2" counts, never concatenates.
Variant LoopNumber(Variant value) {
  value = LetValue(std::move(value));
  if (value.IsNull()) Throw(errors::kInvalidNull);
  if (value.IsString()) return Variant(ToDouble(value));
  return value;
}

}  // namespace

Flow ForStmt::Exec(Frame& frame) {
  Variant start = LoopNumber(from->Eval(frame));
  Variant end = LoopNumber(to->Eval(frame));
  Variant increment = step ? LoopNumber(step->Eval(frame)) : Variant(std::int16_t{1});
  counter->Assign(frame, start, false);
  if (IsSmallWhole(start) && IsSmallWhole(end) && IsSmallWhole(increment)) {
    // Integer counters: no general arithmetic per turn.
    std::int64_t limit = end.Int();
    std::int64_t delta = increment.Int();
    VarType kind = start.Type() == VarType::I4 || increment.Type() == VarType::I4 ? VarType::I4 : VarType::I2;
    Variant* slot = counter->Address(frame);
    while (true) {
      const Variant& current = *slot;
      if (!IsSmallWhole(current)) break;
      std::int64_t value = current.Int();
      if (delta >= 0 ? value > limit : value < limit) return Flow::Normal;
      Flow flow = ExecBlock(body, frame);
      if (flow == Flow::ExitFor) return Flow::Normal;
      if (flow != Flow::Normal) return flow;
      if (!IsSmallWhole(*slot)) break;
      *slot = NarrowInteger(slot->Int() + delta, kind);
    }
  }
  double limit = ToDouble(end);
  bool upward = ToDouble(increment) >= 0;
  while (true) {
    double value = ToDouble(*counter->Address(frame));
    if (upward ? value > limit : value < limit) return Flow::Normal;
    Flow flow = ExecBlock(body, frame);
    if (flow == Flow::ExitFor) return Flow::Normal;
    if (flow != Flow::Normal) return flow;
    Variant* slot = counter->Address(frame);
    *slot = Arithmetic(BinaryOp::Add, *slot, increment);
  }
}

void ForEachStmt::Resolve(Resolver& resolver) {
  ResolveExpr(element, resolver);
  ResolveExpr(collection, resolver);
  ResolveBlock(body, resolver);
}

Flow ForEachStmt::Exec(Frame& frame) {
  Variant source = collection->Eval(frame);
  auto run_body = [&](const Variant& item, bool& stop) {
    element->Assign(frame, item, item.IsObject());
    Flow flow = ExecBlock(body, frame);
    if (flow == Flow::ExitFor) {
      stop = true;
      return Flow::Normal;
    }
    stop = flow != Flow::Normal;
    return flow;
  };
  // A loop that runs to its end leaves its variable Empty.
  auto finish = [&] {
    element->Assign(frame, Variant(), false);
    return Flow::Normal;
  };
  if (source.IsArray()) {
    std::shared_ptr<core::SafeArray> array = source.GetArray();
    for (std::size_t idx = 0; idx < array->Size(); ++idx) {
      bool stop = false;
      Flow flow = run_body(array->At(idx), stop);
      if (stop) return flow;
    }
    return finish();
  }
  if (!source.IsObject() || !source.GetObject()) Throw(errors::kNotCollection);
  std::unique_ptr<core::Enumerator> enumerator = source.GetObject()->NewEnum();
  if (!enumerator) Throw(errors::kNotCollection);
  Variant item;
  while (enumerator->Next(item)) {
    bool stop = false;
    Flow flow = run_body(item, stop);
    if (stop) return flow;
  }
  return finish();
}

void DoStmt::Resolve(Resolver& resolver) {
  ResolveExpr(condition, resolver);
  ResolveBlock(body, resolver);
}

Flow DoStmt::Exec(Frame& frame) {
  // A failing test resumes with the statement after it: the body for a test at the top,
  // the statement after the loop for a test at the bottom.
  auto keep_going = [&] {
    if (!condition) return true;
    return TestOrResume([&] {
      Variant scratch;
      return IsTrue(condition->EvalRef(frame, scratch)) != until;
    }, *this, frame, test_first);
  };
  while (true) {
    if (test_first && !keep_going()) return Flow::Normal;
    Flow flow = ExecBlock(body, frame);
    if (flow == Flow::ExitDo && !is_while_wend) return Flow::Normal;
    if (flow != Flow::Normal) return flow;
    if (!test_first && !keep_going()) return Flow::Normal;
  }
}

void DimArrayStmt::Resolve(Resolver& resolver) {
  if (auto* name = dynamic_cast<NameExpr*>(target.get()); name && redim) {
    target = resolver.ResolveDeclaring(*name);
  } else {
    ResolveExpr(target, resolver);
  }
  for (ExprPtr& bound : bounds) ResolveExpr(bound, resolver);
  fixed = redim && resolver.IsFixedArray(*target);
}

std::vector<core::SafeArray::Bound> EvalArrayBounds(const std::vector<ExprPtr>& bounds, Frame& frame) {
  std::vector<core::SafeArray::Bound> result;
  std::size_t total = 1;
  for (const ExprPtr& bound : bounds) {
    const std::int64_t upper = ToLong(bound->Eval(frame));
    if (upper < -1) Throw(errors::kSubscriptOutOfRange);
    // Counted in 64 bits: an upper bound of 2147483647 has a count no Long holds.
    const auto count = static_cast<std::size_t>(upper + 1);
    if (count > kMaxArrayElements || (count > 0 && total > kMaxArrayElements / count)) Throw(errors::kOutOfMemory);
    total *= count;
    result.push_back({0, static_cast<std::int32_t>(count)});
  }
  return result;
}

Flow DimArrayStmt::Exec(Frame& frame) {
  if (fixed) Throw(errors::kArrayFixed);
  std::vector<core::SafeArray::Bound> new_bounds = EvalArrayBounds(bounds, frame);
  Variant* slot = target->Address(frame);
  if (!slot) Throw(errors::kTypeMismatch);
  if (slot->IsArray() && IsArrayLocked(*slot->GetArray())) Throw(errors::kArrayFixed);
  if (preserve && slot->IsArray() && slot->GetArray()->Dims() > 0) {
    core::SafeArray& array = OwnArray(*slot);
    if (array.Dims() != static_cast<int>(new_bounds.size())) Throw(errors::kSubscriptOutOfRange);
    for (std::size_t dim = 0; dim + 1 < new_bounds.size(); ++dim) {
      if (array.Bounds()[dim].count != new_bounds[dim].count) Throw(errors::kSubscriptOutOfRange);
    }
    array.Redim(std::move(new_bounds), true);
    return Flow::Normal;
  }
  *slot = Variant(std::make_shared<core::SafeArray>(std::move(new_bounds)));
  return Flow::Normal;
}

Flow OnErrorStmt::Exec(Frame& frame) {
  frame.resume_next = resume_next;
  frame.engine->ClearError();
  return Flow::Normal;
}

void WithStmt::Resolve(Resolver& resolver) {
  ResolveExpr(object, resolver);
  holder = resolver.MakeHiddenVariable(position);
  auto* variable = static_cast<VarExpr*>(holder.get());
  resolver.PushWith(MakeVariable(position, variable->scope, variable->slot));
  ResolveBlock(body, resolver);
  resolver.PopWith();
}

Flow WithStmt::Exec(Frame& frame) {
  Variant* slot = holder->Address(frame);
  TestOrResume([&] {
    *slot = object->Eval(frame);
    return true;
  }, *this, frame);
  Flow flow = ExecBlock(body, frame);
  *holder->Address(frame) = Variant();
  return flow;
}

void EraseStmt::Resolve(Resolver& resolver) {
  ResolveExpr(target, resolver);
  fixed = resolver.IsFixedArray(*target);
}

Flow EraseStmt::Exec(Frame& frame) {
  Variant* slot = target->Address(frame);
  if (!slot || !slot->IsArray()) Throw(errors::kTypeMismatch);
  if (IsArrayLocked(*slot->GetArray())) Throw(errors::kArrayFixed);
  if (!fixed) {
    *slot = Variant(std::make_shared<core::SafeArray>(std::vector<core::SafeArray::Bound>{}));
    return Flow::Normal;
  }
  // The elements are released once the array holds Empty ones: code a release runs (a
  // Class_Terminate) sees the array erased.
  core::SafeArray& array = OwnArray(*slot);
  std::vector<Variant> removed(array.Size());
  removed.swap(array.Items());
  return Flow::Normal;
}

}  // namespace pelmaris::script
