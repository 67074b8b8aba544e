#include "platform/script/parser.h"

#include <algorithm>
#include <unordered_set>

#include "platform/script/date_math.h"
#include "platform/script/lexer.h"
#include "platform/script/nodes.h"
#include "platform/script/resolver.h"
#include "platform/script/script_error.h"

namespace pelmaris::script {
namespace {

// Deeper nesting than this is refused rather than risking the native stack.
constexpr int kMaxNesting = 400;

const std::unordered_set<std::u16string>& ReservedWords() {
  static const std::unordered_set<std::u16string> words = {
      u"and", u"byref", u"byval", u"call", u"case", u"class", u"const", u"dim", u"do", u"each", u"else",
      u"elseif", u"empty", u"end", u"eqv", u"erase", u"exit", u"false", u"for", u"function", u"if", u"imp",
      u"in", u"is", u"loop", u"me", u"mod", u"new", u"next", u"not", u"nothing", u"null", u"on", u"option",
      u"or", u"preserve", u"private", u"public", u"redim", u"rem", u"select", u"set", u"sub", u"then",
      u"to", u"true", u"until", u"wend", u"while", u"with", u"xor", u"let", u"goto", u"stop"};
  return words;
}

struct BinaryInfo {
  BinaryOp op;
  int precedence;
};

class Parser {
 public:
  Parser(std::vector<Token> tokens, Program& program) : tokens_(std::move(tokens)), program_(program) {}

  ExprPtr ParseWholeExpression() {
    SkipEnds();
    ExprPtr expr = ParseExpression();
    SkipEnds();
    if (Cur().kind != TokenKind::EndOfFile) Fail(u"Expected end of statement");
    return expr;
  }

  void ParseProgram() {
    SkipEnds();
    if (IsWord(u"option")) {
      Next();
      ExpectWord(u"explicit", u"Expected 'Explicit'");
      program_.option_explicit = true;
      ExpectEndOfStatement();
    }
    ParseTopLevelStatements();
  }

  // Statements, procedures and classes up to the end of the text; statements go to block.
  void ParseTopLevelStatements(Block& block) {
    Block constants;
    top_block_ = &block;
    const_block_ = &constants;
    while (true) {
      SkipEnds();
      if (Cur().kind == TokenKind::EndOfFile) break;
      ParseTopLevel();
    }
    PrependBlock(block, std::move(constants));
  }
  void ParseTopLevelStatements() { ParseTopLevelStatements(program_.global_code); }

  // Statements of code compiled at run time, declaring into scope when it is a procedure's.
  void ParseRuntimeCode(Block& block, Procedure* scope) {
    current_procedure_ = scope;
    ParseTopLevelStatements(block);
    current_procedure_ = nullptr;
  }

  static void PrependBlock(Block& block, Block first) {
    if (first.empty()) return;
    for (StmtPtr& stmt : block) first.push_back(std::move(stmt));
    block = std::move(first);
  }

 private:
  // ---- token helpers ----
  const Token& Cur() const { return tokens_[pos_]; }
  const Token& PeekAt(std::size_t ahead) const { return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)]; }
  const Token& Next() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
  Position Pos() const { return {Cur().line, Cur().column}; }

  bool IsWord(const char16_t* word) const { return IsWordToken(Cur(), word); }
  static bool IsWordToken(const Token& token, const char16_t* word) {
    return token.kind == TokenKind::Identifier && !token.bracketed && token.folded == word;
  }
  bool IsOp(const char16_t* op) const { return Cur().kind == TokenKind::Operator && Cur().text == op; }
  bool AtEnd() const { return Cur().kind == TokenKind::EndOfStatement || Cur().kind == TokenKind::EndOfFile; }
  bool AtLineEnd() const { return Cur().kind == TokenKind::EndOfFile || (Cur().kind == TokenKind::EndOfStatement && Cur().text != u":"); }

  [[noreturn]] void Fail(const char16_t* text) const { throw CompileError(Cur().line, Cur().column, text); }
  [[noreturn]] void FailAt(const Token& token, const char16_t* text) const { throw CompileError(token.line, token.column, text); }

  void ExpectWord(const char16_t* word, const char16_t* message) {
    if (!IsWord(word)) Fail(message);
    Next();
  }
  void ExpectOp(const char16_t* op, const char16_t* message) {
    if (!IsOp(op)) Fail(message);
    Next();
  }
  void SkipEnds() {
    while (Cur().kind == TokenKind::EndOfStatement) Next();
  }
  void ExpectEndOfStatement() {
    if (single_line_if_ > 0 && IsWord(u"else")) return;
    if (AtClosingEnd()) return;
    if (!AtEnd()) Fail(u"Expected end of statement");
  }
  // "If c Then x = 1 End If", "Sub s() x = 1 End Sub" and "Public x End Class": the End may
  // follow a statement on its line.
  bool AtClosingEnd() const {
    if (!IsWord(u"end")) return false;
    const Token& next = PeekAt(1);
    if (single_line_if_ > 0 && IsWordToken(next, u"if")) return true;
    if (current_class_ && IsWordToken(next, u"class")) return true;
    return current_procedure_ && (IsWordToken(next, u"sub") || IsWordToken(next, u"function") || IsWordToken(next, u"property"));
  }

  const Token& ExpectIdentifier() {
    const Token& token = Cur();
    if (token.kind != TokenKind::Identifier || (!token.bracketed && ReservedWords().count(token.folded))) Fail(u"Expected identifier");
    return Next();
  }

  // ---- declarations ----
  void Declare(const Token& name_token) {
    const std::u16string& name = name_token.folded;
    if (current_class_ && !current_procedure_) {
      if (current_class_->members.count(name)) FailAt(name_token, u"Name redefined");
      ClassMember member;
      member.field = static_cast<int>(current_class_->fields.size());
      member.is_public = declare_public_;
      current_class_->fields.push_back({name_token.text, declare_public_});
      current_class_->members[name] = member;
      return;
    }
    if (current_procedure_) {
      for (const std::u16string& existing : current_procedure_->slot_names) {
        if (FoldCase(existing) == name) FailAt(name_token, u"Name redefined");
      }
      current_procedure_->slot_names.push_back(name_token.text);
      ++current_procedure_->slot_count;
      return;
    }
    auto existing = program_.global_slots.find(name);
    // A global that code run earlier made by first use is declared now, not redefined.
    if (existing != program_.global_slots.end() && IsImplicitGlobal(existing->second)) return;
    if (existing != program_.global_slots.end() || global_procedures_.count(name)) FailAt(name_token, u"Name redefined");
    program_.global_slots[name] = static_cast<int>(program_.global_names.size());
    program_.global_names.push_back(name_token.text);
  }

  bool IsImplicitGlobal(int slot) const {
    return std::find(program_.implicit_globals.begin(), program_.implicit_globals.end(), slot) != program_.implicit_globals.end();
  }

  // A variable just declared with bounds: ReDim refuses it. Class fields with bounds are
  // known from the class's field arrays.
  void MarkFixedArray(const Token& name_token) {
    if (current_class_ && !current_procedure_) return;
    if (current_procedure_) {
      current_procedure_->fixed_arrays.push_back(current_procedure_->slot_count - 1);
      return;
    }
    program_.fixed_arrays.push_back(program_.global_slots.at(name_token.folded));
  }

  // ---- top level ----
  void ParseTopLevel() {
    if (IsWord(u"class")) return ParseClass();
    bool is_public = true;
    if (IsWord(u"public") || IsWord(u"private")) {
      const Token& modifier = Cur();
      if (IsWordToken(PeekAt(1), u"sub") || IsWordToken(PeekAt(1), u"function") || IsWordToken(PeekAt(1), u"default") ||
          IsWordToken(PeekAt(1), u"property")) {
        is_public = modifier.folded == u"public";
        Next();
        if (IsWord(u"default")) Next();
      } else {
        Next();
        if (IsWord(u"const")) {
          ParseConst();
          return;
        }
        ParseDimList(*top_block_);
        ExpectEndOfStatement();
        return;
      }
    }
    if (IsWord(u"sub") || IsWord(u"function")) return ParseGlobalProcedure(is_public);
    if (IsWord(u"property") && StartsPropertyProcedure()) Fail(u"Syntax error");
    ParseStatement(*top_block_);
  }

  // A procedure of the script (also inside an If block). Defined twice, the later one is
  // the one called; a variable of that name is a clash.
  void ParseGlobalProcedure(bool is_public) {
    Procedure* procedure = ParseProcedure(nullptr, is_public, false);
    auto existing = program_.global_slots.find(FoldCase(procedure->name));
    if (existing != program_.global_slots.end() && !IsImplicitGlobal(existing->second)) {
      throw CompileError(procedure->position.line, procedure->position.column, u"Name redefined");
    }
    global_procedures_.insert(FoldCase(procedure->name));
  }

  bool StartsPropertyProcedure() const {
    return IsWordToken(PeekAt(1), u"get") || IsWordToken(PeekAt(1), u"let") || IsWordToken(PeekAt(1), u"set");
  }

  Procedure* ParseProcedure(ClassDef* owner, bool is_public, bool is_default) {
    auto procedure = std::make_unique<Procedure>();
    procedure->owner = owner;
    procedure->is_public = is_public;
    procedure->is_default = is_default;
    const char16_t* end_word = u"sub";
    if (IsWord(u"function")) {
      procedure->kind = ProcKind::Function;
      end_word = u"function";
    } else if (IsWord(u"property")) {
      end_word = u"property";
      Next();
      if (IsWord(u"get")) procedure->kind = ProcKind::PropertyGet;
      else if (IsWord(u"let")) procedure->kind = ProcKind::PropertyLet;
      else if (IsWord(u"set")) procedure->kind = ProcKind::PropertySet;
      else Fail(u"Expected 'Get' or 'Let' or 'Set'");
    }
    Next();
    const Token& name = ExpectIdentifier();
    procedure->name = name.text;
    procedure->position = {name.line, name.column};
    procedure->slot_names.push_back(name.text);  // slot 0: the return value
    Procedure* previous = current_procedure_;
    current_procedure_ = procedure.get();
    if (IsOp(u"(")) {
      Next();
      while (!IsOp(u")")) {
        bool by_ref = true;
        if (IsWord(u"byval")) {
          by_ref = false;
          Next();
        } else if (IsWord(u"byref")) {
          Next();
        }
        const Token& param = ExpectIdentifier();
        if (IsOp(u"(")) {
          Next();
          ExpectOp(u")", u"Expected ')'");
        }
        for (std::size_t idx = 1; idx < procedure->slot_names.size(); ++idx) {
          if (FoldCase(procedure->slot_names[idx]) == param.folded) FailAt(param, u"Name redefined");
        }
        procedure->params.push_back({param.text, by_ref});
        procedure->slot_names.push_back(param.text);
        ++procedure->slot_count;
        if (IsOp(u",")) {
          Next();
          continue;
        }
        if (!IsOp(u")")) Fail(u"Expected ')'");
      }
      Next();
    }
    Block constants;
    Block* outer_constants = const_block_;
    const_block_ = &constants;
    procedure->body = ParseBlock({u"end"});
    const_block_ = outer_constants;
    PrependBlock(procedure->body, std::move(constants));
    if (!IsWord(u"end")) Fail(u"Expected 'End'");
    Next();
    if (!IsWord(end_word)) {
      Fail(end_word == std::u16string(u"sub") ? u"Expected 'Sub'" : end_word == std::u16string(u"function") ? u"Expected 'Function'" : u"Expected 'Property'");
    }
    Next();
    ExpectEndOfStatement();
    current_procedure_ = previous;
    Procedure* raw = procedure.get();
    if (owner) {
      owner->procedures.push_back(std::move(procedure));
    } else {
      program_.procedures.push_back(std::move(procedure));
    }
    return raw;
  }

  void ParseClass() {
    if (current_procedure_ || current_class_) Fail(u"Syntax error");
    Next();
    const Token& name = ExpectIdentifier();
    auto class_def = std::make_unique<ClassDef>();
    class_def->name = name.text;
    class_def->position = {name.line, name.column};
    for (const auto& existing : program_.classes) {
      if (FoldCase(existing->name) == name.folded) FailAt(name, u"Name redefined");
    }
    ExpectEndOfStatement();
    current_class_ = class_def.get();
    while (true) {
      SkipEnds();
      if (Cur().kind == TokenKind::EndOfFile) Fail(u"Expected 'End'");
      if (IsWord(u"end")) break;
      ParseClassMember(*class_def);
    }
    Next();
    ExpectWord(u"class", u"Expected 'Class'");
    ExpectEndOfStatement();
    current_class_ = nullptr;
    program_.classes.push_back(std::move(class_def));
  }

  void ParseClassMember(ClassDef& class_def) {
    bool is_public = true;
    bool is_default = false;
    if (IsWord(u"public") || IsWord(u"private")) {
      is_public = IsWord(u"public");
      Next();
      if (IsWord(u"default")) {
        if (!is_public) Fail(u"Syntax error");
        is_default = true;
        Next();
      }
    } else if (IsWord(u"dim")) {
      Next();
      if (IsWord(u"const")) Fail(u"Expected identifier");
    } else if (!IsWord(u"sub") && !IsWord(u"function") && !IsWord(u"property") && !IsWord(u"const")) {
      Fail(u"Expected 'End'");
    }
    if (IsWord(u"sub") || IsWord(u"function") || IsWord(u"property")) {
      Procedure* procedure = ParseProcedure(&class_def, is_public, is_default);
      AddClassProcedure(class_def, procedure);
      return;
    }
    if (is_default) Fail(u"Syntax error");
    declare_public_ = is_public;
    if (IsWord(u"const")) return ParseClassConst(class_def);
    Block ignored;
    ParseDimList(ignored);
    declare_public_ = true;
    for (StmtPtr& stmt : ignored) {
      auto* dim = static_cast<DimArrayStmt*>(stmt.get());
      auto* name = static_cast<NameExpr*>(dim->target.get());
      class_def.field_arrays.emplace_back(class_def.members[FoldCase(name->name)].field, std::move(dim->bounds));
    }
    ExpectEndOfStatement();
  }

  // A class constant is a field every instance sets before Class_Initialize runs.
  void ParseClassConst(ClassDef& class_def) {
    Next();
    while (true) {
      const Token& name = ExpectIdentifier();
      Declare(name);
      ExpectOp(u"=", u"Expected '='");
      class_def.field_constants.emplace_back(class_def.members[name.folded].field, ParseExpression());
      if (!IsOp(u",")) break;
      Next();
    }
    declare_public_ = true;
    ExpectEndOfStatement();
  }

  void AddClassProcedure(ClassDef& class_def, Procedure* procedure) {
    std::u16string key = FoldCase(procedure->name);
    ClassMember& member = class_def.members[key];
    auto redefined = [&] { throw CompileError(procedure->position.line, procedure->position.column, u"Name redefined"); };
    if (member.field >= 0 || member.method) redefined();
    switch (procedure->kind) {
      case ProcKind::Sub: case ProcKind::Function:
        if (member.get || member.let || member.set) redefined();
        member.method = procedure;
        break;
      case ProcKind::PropertyGet:
        if (member.get) redefined();
        member.get = procedure;
        break;
      case ProcKind::PropertyLet:
        if (member.let) redefined();
        member.let = procedure;
        break;
      case ProcKind::PropertySet:
        if (member.set) redefined();
        member.set = procedure;
        break;
    }
    member.is_public = procedure->is_public;
    if (key == u"class_initialize") class_def.initialize = procedure;
    if (key == u"class_terminate") class_def.terminate = procedure;
    if (procedure->is_default) {
      if (class_def.default_member && class_def.default_member != procedure && FoldCase(class_def.default_member->name) != key) {
        throw CompileError(procedure->position.line, procedure->position.column, u"Cannot have multiple default property/method in a Class");
      }
      if (procedure->kind == ProcKind::Function || procedure->kind == ProcKind::Sub || procedure->kind == ProcKind::PropertyGet) {
        class_def.default_member = procedure;
      }
    }
  }

  // ---- statements ----
  Block ParseBlock(std::initializer_list<const char16_t*> stop_words) {
    Block block;
    while (true) {
      SkipEnds();
      if (Cur().kind == TokenKind::EndOfFile) return block;
      for (const char16_t* word : stop_words) {
        if (IsWord(word)) return block;
      }
      ParseStatement(block);
    }
  }

  struct NestingGuard {
    explicit NestingGuard(Parser& parser) : parser(parser) {
      if (++parser.nesting_ > kMaxNesting) parser.Fail(u"Out of stack space");
    }
    ~NestingGuard() { --parser.nesting_; }
    Parser& parser;
  };

  void ParseStatement(Block& block) {
    NestingGuard guard(*this);
    const Token& first = Cur();
    if (first.kind != TokenKind::Identifier && !(first.kind == TokenKind::Operator && first.text == u".")) {
      Fail(first.kind == TokenKind::Operator ? u"Syntax error" : u"Expected statement");
    }
    if (first.kind == TokenKind::Identifier && !first.bracketed) {
      const std::u16string& word = first.folded;
      if (word == u"if") return ParseIf(block);
      if (word == u"for") return ParseFor(block);
      if (word == u"do") return ParseDo(block);
      if (word == u"while") return ParseWhile(block);
      if (word == u"select") return ParseSelect(block);
      if (word == u"with") return ParseWith(block);
      if (word == u"dim") {
        Next();
        ParseDimList(block);
        return ExpectEndOfStatement();
      }
      if (word == u"redim") return ParseRedim(block);
      if (word == u"const") return ParseConst();
      if (word == u"exit") return ParseExit(block);
      if (word == u"on") return ParseOnError(block);
      if (word == u"erase") {
        Position position = Pos();
        Next();
        const Token& name = ExpectIdentifier();
        block.push_back(std::make_unique<EraseStmt>(position, std::make_unique<NameExpr>(Position{name.line, name.column}, name.text)));
        return ExpectEndOfStatement();
      }
      if (word == u"stop") {  // no debugger to break into
        Next();
        return ExpectEndOfStatement();
      }
      if ((word == u"sub" || word == u"function") && !current_procedure_ && !current_class_) {
        return ParseGlobalProcedure(true);
      }
      if (word == u"sub" || word == u"function" || word == u"class" || (word == u"property" && StartsPropertyProcedure())) {
        Fail(u"Syntax error");
      }
      if (word == u"public" || word == u"private") {
        if (current_procedure_) Fail(u"Syntax error");
      }
      if (word == u"option") Fail(u"Expected statement");
      if (word == u"next" || word == u"loop" || word == u"wend" || word == u"end" || word == u"else" ||
          word == u"elseif" || word == u"case") {
        Fail(u"Expected statement");
      }
    }
    ParseSimpleStatement(block);
    ExpectEndOfStatement();
  }

  void ParseSimpleStatement(Block& block) {
    Position position = Pos();
    if (IsWord(u"call")) {
      Next();
      ExprPtr call = ParsePostfix();
      block.push_back(std::make_unique<CallStmt>(position, std::move(call)));
      return;
    }
    bool is_set = false;
    if (IsWord(u"set")) {
      is_set = true;
      Next();
    } else if (IsWord(u"let")) {
      Next();
    }
    ExprPtr target = ParsePostfix();
    if (IsOp(u"=")) {
      Next();
      ExprPtr value = ParseExpression();
      block.push_back(std::make_unique<AssignStmt>(position, std::move(target), std::move(value), is_set));
      return;
    }
    if (is_set) Fail(u"Expected '='");
    if (AtEnd() || (single_line_if_ > 0 && IsWord(u"else"))) {
      // "Foo(x)" without Call: the parentheses belong to the argument, which passes ByVal.
      ArgList* call_args = ArgsOf(target.get());
      if (call_args && HasParens(target.get()) && call_args->size() > 1) Fail(u"Cannot use parentheses when calling a Sub");
      if (call_args && HasParens(target.get()) && call_args->size() == 1 && (*call_args)[0]) {
        (*call_args)[0] = std::make_unique<ParenExpr>((*call_args)[0]->position, std::move((*call_args)[0]));
      }
      block.push_back(std::make_unique<CallStmt>(position, std::move(target)));
      return;
    }
    ArgList* call_args = ArgsOf(target.get());
    if (!call_args) Fail(u"Expected end of statement");
    ArgList args;
    bool has_parens = HasParens(target.get());
    if (has_parens) {
      // "Foo (a) + 1, b": the parenthesised part was the start of the first argument.
      if (call_args->size() != 1 || !(*call_args)[0]) Fail(u"Expected end of statement");
      ExprPtr first = std::make_unique<ParenExpr>((*call_args)[0]->position, std::move((*call_args)[0]));
      call_args->clear();
      ClearParens(target.get());
      args.push_back(ParseBinaryRest(std::move(first), 0));
      if (!AtEnd() && !IsOp(u",")) Fail(u"Expected end of statement");
      if (IsOp(u",")) Next();
      else return FinishCall(block, position, std::move(target), std::move(args));
    }
    while (true) {
      if (IsOp(u",")) {
        args.push_back(nullptr);
        Next();
        continue;
      }
      if (AtEnd() || (single_line_if_ > 0 && IsWord(u"else"))) {
        args.push_back(nullptr);
        break;
      }
      args.push_back(ParseExpression());
      if (!IsOp(u",")) break;
      Next();
    }
    FinishCall(block, position, std::move(target), std::move(args));
  }

  void FinishCall(Block& block, Position position, ExprPtr target, ArgList args) {
    *ArgsOf(target.get()) = std::move(args);
    block.push_back(std::make_unique<CallStmt>(position, std::move(target)));
  }

  static ArgList* ArgsOf(Expr* expr) {
    if (auto* name = dynamic_cast<NameExpr*>(expr)) return &name->args;
    if (auto* member = dynamic_cast<MemberExpr*>(expr)) return &member->args;
    return nullptr;
  }
  static bool HasParens(Expr* expr) {
    if (auto* name = dynamic_cast<NameExpr*>(expr)) return name->has_parens;
    if (auto* member = dynamic_cast<MemberExpr*>(expr)) return member->has_parens;
    return false;
  }
  static void ClearParens(Expr* expr) {
    if (auto* name = dynamic_cast<NameExpr*>(expr)) name->has_parens = false;
    if (auto* member = dynamic_cast<MemberExpr*>(expr)) member->has_parens = false;
  }

  void ParseDimList(Block& block) {
    while (true) {
      const Token& name = ExpectIdentifier();
      Declare(name);
      if (IsOp(u"(")) {
        Next();
        auto dim = std::make_unique<DimArrayStmt>(Position{name.line, name.column});
        dim->target = std::make_unique<NameExpr>(Position{name.line, name.column}, name.text);
        while (!IsOp(u")")) {
          dim->bounds.push_back(ParseExpression());
          if (IsOp(u",")) {
            Next();
            continue;
          }
          if (!IsOp(u")")) Fail(u"Expected ')'");
        }
        Next();
        if (!dim->bounds.empty()) MarkFixedArray(name);
        block.push_back(std::move(dim));
      }
      if (!IsOp(u",")) break;
      Next();
    }
  }

  void ParseRedim(Block& block) {
    Next();
    bool preserve = false;
    if (IsWord(u"preserve")) {
      preserve = true;
      Next();
    }
    while (true) {
      const Token& name = ExpectIdentifier();
      auto dim = std::make_unique<DimArrayStmt>(Position{name.line, name.column});
      dim->redim = true;
      dim->preserve = preserve;
      dim->target = std::make_unique<NameExpr>(Position{name.line, name.column}, name.text);
      ExpectOp(u"(", u"Expected '('");
      while (true) {
        dim->bounds.push_back(ParseExpression());
        if (IsOp(u",")) {
          Next();
          continue;
        }
        ExpectOp(u")", u"Expected ')'");
        break;
      }
      block.push_back(std::move(dim));
      if (!IsOp(u",")) break;
      Next();
    }
    ExpectEndOfStatement();
  }

  // Constants are set before the code of their scope runs, so one inside a branch that is
  // not taken exists too.
  void ParseConst() {
    Next();
    while (true) {
      const Token& name = ExpectIdentifier();
      Declare(name);
      ExpectOp(u"=", u"Expected '='");
      ExprPtr value = ParseExpression();
      const_block_->push_back(std::make_unique<AssignStmt>(Position{name.line, name.column},
                                                   std::make_unique<NameExpr>(Position{name.line, name.column}, name.text),
                                                   std::move(value), false));
      if (!IsOp(u",")) break;
      Next();
    }
    ExpectEndOfStatement();
  }

  void ParseExit(Block& block) {
    Position position = Pos();
    Next();
    Flow flow;
    if (IsWord(u"do")) {
      if (do_depth_ == 0) Fail(u"Invalid 'exit' statement");
      flow = Flow::ExitDo;
    } else if (IsWord(u"for")) {
      if (for_depth_ == 0) Fail(u"Invalid 'exit' statement");
      flow = Flow::ExitFor;
    } else if (IsWord(u"sub") || IsWord(u"function") || IsWord(u"property")) {
      if (!current_procedure_) Fail(u"Invalid 'exit' statement");
      flow = Flow::ExitProcedure;
    } else {
      Fail(u"Expected 'Do' or 'For' or 'Sub' or 'Function' or 'Property'");
    }
    Next();
    block.push_back(std::make_unique<ExitStmt>(position, flow));
    ExpectEndOfStatement();
  }

  void ParseOnError(Block& block) {
    Position position = Pos();
    Next();
    ExpectWord(u"error", u"Expected 'Error'");
    if (IsWord(u"resume")) {
      Next();
      ExpectWord(u"next", u"Expected 'Next'");
      block.push_back(std::make_unique<OnErrorStmt>(position, true));
    } else if (IsWord(u"goto")) {
      Next();
      if (Cur().kind != TokenKind::Integer || Cur().number != 0) Fail(u"Syntax error");
      Next();
      block.push_back(std::make_unique<OnErrorStmt>(position, false));
    } else {
      Fail(u"Expected 'Resume'");
    }
    ExpectEndOfStatement();
  }

  void ParseIf(Block& block) {
    auto stmt = std::make_unique<IfStmt>(Pos());
    Next();
    ExprPtr condition = ParseExpression();
    ExpectWord(u"then", u"Expected 'Then'");
    if (!AtLineEnd()) {
      ParseSingleLineIf(*stmt, std::move(condition));
      block.push_back(std::move(stmt));
      return;
    }
    Block body = ParseBlock({u"elseif", u"else", u"end"});
    stmt->branches.emplace_back(std::move(condition), std::move(body));
    while (IsWord(u"elseif")) {
      Next();
      ExprPtr next_condition = ParseExpression();
      ExpectWord(u"then", u"Expected 'Then'");
      Block next_body = ParseBlock({u"elseif", u"else", u"end"});
      stmt->branches.emplace_back(std::move(next_condition), std::move(next_body));
    }
    if (IsWord(u"else")) {
      Next();
      stmt->else_block = ParseBlock({u"end"});
    }
    if (!IsWord(u"end")) Fail(u"Expected 'End'");
    Next();
    ExpectWord(u"if", u"Expected 'If'");
    block.push_back(std::move(stmt));
    ExpectEndOfStatement();
  }

  // If c Then s1 : s2 Else s3 : s4 -- all on one line.
  void ParseSingleLineIf(IfStmt& stmt, ExprPtr condition) {
    ++single_line_if_;
    Block body;
    ParseLineStatements(body);
    stmt.branches.emplace_back(std::move(condition), std::move(body));
    if (IsWord(u"else")) {
      Next();
      ParseLineStatements(stmt.else_block);
    }
    --single_line_if_;
    if (IsWord(u"end") && IsWordToken(PeekAt(1), u"if")) {
      Next();
      Next();
    }
  }

  void ParseLineStatements(Block& block) {
    while (true) {
      if (AtLineEnd() || IsWord(u"else")) return;
      if (Cur().kind == TokenKind::EndOfStatement) {
        Next();
        continue;
      }
      if (IsWord(u"end") && IsWordToken(PeekAt(1), u"if")) return;
      ParseStatement(block);
    }
  }

  void ParseFor(Block& block) {
    Position position = Pos();
    Next();
    ++for_depth_;
    if (IsWord(u"each")) {
      Next();
      auto stmt = std::make_unique<ForEachStmt>(position);
      const Token& name = ExpectIdentifier();
      stmt->element = std::make_unique<NameExpr>(Position{name.line, name.column}, name.text);
      ExpectWord(u"in", u"Expected 'In'");
      stmt->collection = ParseExpression();
      ExpectEndOfStatement();
      stmt->body = ParseBlock({u"next"});
      ExpectWord(u"next", u"Expected 'Next'");
      block.push_back(std::move(stmt));
    } else {
      auto stmt = std::make_unique<ForStmt>(position);
      const Token& name = ExpectIdentifier();
      stmt->counter = std::make_unique<NameExpr>(Position{name.line, name.column}, name.text);
      ExpectOp(u"=", u"Expected '='");
      stmt->from = ParseExpression();
      ExpectWord(u"to", u"Expected 'To'");
      stmt->to = ParseExpression();
      if (IsWord(u"step")) {
        Next();
        stmt->step = ParseExpression();
      }
      ExpectEndOfStatement();
      stmt->body = ParseBlock({u"next"});
      ExpectWord(u"next", u"Expected 'Next'");
      if (Cur().kind == TokenKind::Identifier && !IsWord(u"else")) Next();
      block.push_back(std::move(stmt));
    }
    --for_depth_;
    ExpectEndOfStatement();
  }

  void ParseDo(Block& block) {
    auto stmt = std::make_unique<DoStmt>(Pos());
    Next();
    ++do_depth_;
    if (IsWord(u"while") || IsWord(u"until")) {
      stmt->until = IsWord(u"until");
      Next();
      stmt->condition = ParseExpression();
    }
    ExpectEndOfStatement();
    stmt->body = ParseBlock({u"loop"});
    ExpectWord(u"loop", u"Expected 'Loop'");
    if (IsWord(u"while") || IsWord(u"until")) {
      if (stmt->condition) Fail(u"Expected end of statement");
      stmt->until = IsWord(u"until");
      stmt->test_first = false;
      Next();
      stmt->condition = ParseExpression();
    }
    --do_depth_;
    block.push_back(std::move(stmt));
    ExpectEndOfStatement();
  }

  void ParseWhile(Block& block) {
    auto stmt = std::make_unique<DoStmt>(Pos());
    Next();
    stmt->condition = ParseExpression();
    stmt->is_while_wend = true;
    ExpectEndOfStatement();
    stmt->body = ParseBlock({u"wend"});
    ExpectWord(u"wend", u"Expected 'Wend'");
    block.push_back(std::move(stmt));
    ExpectEndOfStatement();
  }

  void ParseSelect(Block& block) {
    auto stmt = std::make_unique<SelectStmt>(Pos());
    Next();
    ExpectWord(u"case", u"Expected 'Case'");
    stmt->subject = ParseExpression();
    ExpectEndOfStatement();
    SkipEnds();
    while (IsWord(u"case")) {
      Next();
      if (IsWord(u"else")) {
        Next();
        stmt->has_else = true;
        stmt->else_block = ParseBlock({u"end"});
        break;
      }
      std::vector<CaseTest> tests;
      while (true) {
        CaseTest test;
        if (IsWord(u"is")) {
          Next();
          test.kind = CaseTest::Is;
          std::optional<BinaryInfo> info = CurrentBinary();
          if (!info || info->precedence != 7 || info->op == BinaryOp::Is) Fail(u"Syntax error");
          test.op = info->op;
          Next();
          test.first = ParseExpression();
        } else {
          test.first = ParseExpression();
          if (IsWord(u"to")) {
            Next();
            test.kind = CaseTest::Range;
            test.last = ParseExpression();
          }
        }
        tests.push_back(std::move(test));
        if (!IsOp(u",")) break;
        Next();
      }
      stmt->cases.emplace_back(std::move(tests), ParseBlock({u"case", u"end"}));
    }
    if (!IsWord(u"end")) Fail(u"Expected 'End'");
    Next();
    ExpectWord(u"select", u"Expected 'Select'");
    block.push_back(std::move(stmt));
    ExpectEndOfStatement();
  }

  void ParseWith(Block& block) {
    auto stmt = std::make_unique<WithStmt>(Pos());
    Next();
    stmt->object = ParseExpression();
    ExpectEndOfStatement();
    ++with_depth_;
    stmt->body = ParseBlock({u"end"});
    --with_depth_;
    if (!IsWord(u"end")) Fail(u"Expected 'End'");
    Next();
    ExpectWord(u"with", u"Expected 'With'");
    block.push_back(std::move(stmt));
    ExpectEndOfStatement();
  }

  // ---- expressions ----
  std::optional<BinaryInfo> CurrentBinary() const {
    const Token& token = Cur();
    if (token.kind == TokenKind::Operator) {
      const std::u16string& op = token.text;
      if (op == u"^") return BinaryInfo{BinaryOp::Pow, 14};
      if (op == u"*") return BinaryInfo{BinaryOp::Mul, 12};
      if (op == u"/") return BinaryInfo{BinaryOp::Div, 12};
      if (op == u"\\") return BinaryInfo{BinaryOp::IntDiv, 11};
      if (op == u"+") return BinaryInfo{BinaryOp::Add, 9};
      if (op == u"-") return BinaryInfo{BinaryOp::Sub, 9};
      if (op == u"&") return BinaryInfo{BinaryOp::Concat, 8};
      if (op == u"=") return BinaryInfo{BinaryOp::Eq, 7};
      if (op == u"<>") return BinaryInfo{BinaryOp::Ne, 7};
      if (op == u"<") return BinaryInfo{BinaryOp::Lt, 7};
      if (op == u">") return BinaryInfo{BinaryOp::Gt, 7};
      if (op == u"<=") return BinaryInfo{BinaryOp::Le, 7};
      if (op == u">=") return BinaryInfo{BinaryOp::Ge, 7};
      return std::nullopt;
    }
    if (token.kind != TokenKind::Identifier || token.bracketed) return std::nullopt;
    const std::u16string& word = token.folded;
    if (word == u"mod") return BinaryInfo{BinaryOp::Mod, 10};
    if (word == u"is") return BinaryInfo{BinaryOp::Is, 7};
    if (word == u"and") return BinaryInfo{BinaryOp::And, 5};
    if (word == u"or") return BinaryInfo{BinaryOp::Or, 4};
    if (word == u"xor") return BinaryInfo{BinaryOp::Xor, 3};
    if (word == u"eqv") return BinaryInfo{BinaryOp::Eqv, 2};
    if (word == u"imp") return BinaryInfo{BinaryOp::Imp, 1};
    return std::nullopt;
  }

  ExprPtr ParseExpression() { return ParseBinary(0); }

  ExprPtr ParseBinary(int min_precedence) {
    NestingGuard guard(*this);
    return ParseBinaryRest(ParseUnary(), min_precedence);
  }

  ExprPtr ParseBinaryRest(ExprPtr left, int min_precedence) {
    while (true) {
      std::optional<BinaryInfo> info = CurrentBinary();
      if (!info || info->precedence < min_precedence) return left;
      Position position = Pos();
      Next();
      ExprPtr right = ParseBinary(info->precedence + 1);
      left = std::make_unique<BinaryExpr>(position, info->op, std::move(left), std::move(right));
    }
  }

  ExprPtr ParseUnary() {
    Position position = Pos();
    if (IsWord(u"not")) {
      Next();
      return std::make_unique<UnaryExpr>(position, UnaryOp::Not, ParseBinary(7));
    }
    // A sign binds tighter than every binary operator: -3 ^ 2 is 9.
    if (IsOp(u"-")) {
      Next();
      NestingGuard guard(*this);
      return std::make_unique<UnaryExpr>(position, UnaryOp::Negate, ParseUnary());
    }
    if (IsOp(u"+")) {
      Next();
      NestingGuard guard(*this);
      return std::make_unique<UnaryExpr>(position, UnaryOp::Plus, ParseUnary());
    }
    return ParsePostfix();
  }

  ExprPtr ParsePostfix() {
    ExprPtr expr = ParsePrimary();
    while (true) {
      if (IsOp(u"(")) {
        if (dynamic_cast<LiteralExpr*>(expr.get())) Fail(u"Expected end of statement");
        ArgList args = ParseArgs();
        auto* name = dynamic_cast<NameExpr*>(expr.get());
        auto* member = dynamic_cast<MemberExpr*>(expr.get());
        if (name && !name->has_parens) {
          name->args = std::move(args);
          name->has_parens = true;
        } else if (member && !member->has_parens) {
          member->args = std::move(args);
          member->has_parens = true;
        } else {
          Position position = expr->position;
          expr = std::make_unique<IndexExpr>(position, std::move(expr), std::move(args));
        }
        continue;
      }
      if (IsOp(u".") && !Cur().space_before) {
        Next();
        expr = ParseMemberName(std::move(expr));
        continue;
      }
      return expr;
    }
  }

  ExprPtr ParseMemberName(ExprPtr object) {
    const Token& name = Cur();
    if (name.kind != TokenKind::Identifier) Fail(u"Expected identifier");
    Next();
    auto member = std::make_unique<MemberExpr>(Position{name.line, name.column}, std::move(object), name.text);
    member->name_text = CString(name.text);
    return member;
  }

  ArgList ParseArgs() {
    Next();  // (
    ArgList args;
    if (IsOp(u")")) {
      Next();
      return args;
    }
    while (true) {
      if (IsOp(u",")) {
        args.push_back(nullptr);
        Next();
        continue;
      }
      if (IsOp(u")")) {
        args.push_back(nullptr);
        break;
      }
      args.push_back(ParseExpression());
      if (IsOp(u",")) {
        Next();
        continue;
      }
      break;
    }
    ExpectOp(u")", u"Expected ')'");
    return args;
  }

  ExprPtr ParsePrimary() {
    const Token& token = Cur();
    Position position = Pos();
    switch (token.kind) {
      case TokenKind::Integer: {
        Next();
        double value = token.number;
        // The smallest type that holds the value, for hex literals too: &H10& is an Integer.
        if (value >= -32768 && value <= 32767) return std::make_unique<LiteralExpr>(position, Variant(static_cast<std::int16_t>(value)));
        return std::make_unique<LiteralExpr>(position, Variant(static_cast<std::int32_t>(value)));
      }
      case TokenKind::Real:
        Next();
        return std::make_unique<LiteralExpr>(position, Variant(token.number));
      case TokenKind::String:
        Next();
        return std::make_unique<LiteralExpr>(position, Variant(CString(token.text)));
      case TokenKind::Date: {
        std::optional<double> serial = ParseDateText(CString(token.text), true);
        if (!serial) Fail(u"Syntax error");
        Next();
        return std::make_unique<LiteralExpr>(position, Variant::Date(*serial));
      }
      case TokenKind::Operator:
        if (token.text == u"(") {
          Next();
          ExprPtr inner = ParseExpression();
          ExpectOp(u")", u"Expected ')'");
          return std::make_unique<ParenExpr>(position, std::move(inner));
        }
        if (token.text == u".") {
          if (with_depth_ == 0) Fail(u"Invalid or unqualified reference");
          Next();
          return ParseMemberName(std::make_unique<WithDotExpr>(position));
        }
        Fail(u"Expected expression");
      case TokenKind::Identifier:
        break;
      default:
        Fail(u"Expected expression");
    }
    if (!token.bracketed) {
      const std::u16string& word = token.folded;
      if (word == u"true") return Literal(Variant(true));
      if (word == u"false") return Literal(Variant(false));
      if (word == u"empty") return Literal(Variant());
      if (word == u"null") return Literal(Variant::Null());
      if (word == u"nothing") return Literal(Variant::Nothing());
      if (word == u"me") {
        Next();
        return std::make_unique<MeExpr>(position);
      }
      if (word == u"new") {
        Next();
        const Token& name = ExpectIdentifier();
        return std::make_unique<NewExpr>(position, name.text);
      }
      if (ReservedWords().count(word)) Fail(u"Expected expression");
    }
    Next();
    return std::make_unique<NameExpr>(position, token.text);
  }

  ExprPtr Literal(Variant value) {
    Position position = Pos();
    Next();
    return std::make_unique<LiteralExpr>(position, std::move(value));
  }

  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  Program& program_;
  Procedure* current_procedure_ = nullptr;
  ClassDef* current_class_ = nullptr;
  std::unordered_set<std::u16string> global_procedures_;
  bool declare_public_ = true;
  Block* top_block_ = &program_.global_code;  // where statements outside procedures go
  Block* const_block_ = nullptr;                // where the constants of the current scope go
  int single_line_if_ = 0;
  int for_depth_ = 0;
  int do_depth_ = 0;
  int with_depth_ = 0;
  int nesting_ = 0;
};

}  // namespace

std::unique_ptr<Program> CompileScript(std::u16string_view text, const std::vector<std::u16string>& named_items) {
  auto program = std::make_unique<Program>();
  std::vector<std::u16string> names{u"Err"};
  names.insert(names.end(), named_items.begin(), named_items.end());
  for (const std::u16string& name : names) {
    if (program->global_slots.count(FoldCase(name))) continue;
    program->global_slots[FoldCase(name)] = static_cast<int>(program->global_names.size());
    program->global_names.push_back(name);
  }
  Parser parser(Tokenize(text), *program);
  parser.ParseProgram();
  ResolveProgram(*program);
  return program;
}

RuntimeCode CompileRuntimeCode(std::u16string_view text, Program& program, const Procedure* procedure) {
  RuntimeCode code;
  if (procedure) {
    code.scope = std::make_unique<Procedure>();
    code.scope->name = procedure->name;
    code.scope->kind = procedure->kind;
    code.scope->params = procedure->params;
    code.scope->owner = procedure->owner;
    code.scope->slot_count = procedure->slot_count;
    code.scope->slot_names = procedure->slot_names;
    code.scope->fixed_arrays = procedure->fixed_arrays;
  }
  const std::size_t first_procedure = program.procedures.size();
  const std::size_t first_class = program.classes.size();
  try {
    Parser parser(Tokenize(text), program);
    parser.ParseRuntimeCode(code.block, code.scope.get());
    ResolveRuntimeCode(program, code.block, code.scope.get(), first_procedure, first_class);
  } catch (const CompileError&) {
    // Nothing of a text that does not compile may be called later.
    program.procedures.resize(first_procedure);
    program.classes.resize(first_class);
    throw;
  }
  return code;
}

ExprPtr CompileRuntimeExpression(std::u16string_view text, Program& program, const Procedure* procedure) {
  Parser parser(Tokenize(text), program);
  ExprPtr expr = parser.ParseWholeExpression();
  ResolveRuntimeExpression(expr, program, procedure);
  return expr;
}

}  // namespace pelmaris::script
