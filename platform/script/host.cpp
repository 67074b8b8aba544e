#include "platform/script/host.h"

#include <pthread.h>

#include <functional>
#include <memory>

#include "platform/script/engine.h"
#include "platform/script/parser.h"
#include "platform/script/wscript_object.h"

namespace pelmaris::script {
namespace {

// Scripts run on a thread with this much stack; the engine stops calls well before it ends.
constexpr std::size_t kScriptStackBytes = 256u * 1024 * 1024;

// Runs work on a fresh thread with a large stack and waits for it.
void RunWithLargeStack(const std::function<void()>& work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kScriptStackBytes);
  pthread_t thread;
  auto trampoline = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  int failed = pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&work));
  pthread_attr_destroy(&attr);
  if (failed) {
    work();  // no thread available: run here, the depth guard still applies
    return;
  }
  pthread_join(thread, nullptr);
}

std::vector<std::u16string> NamedItems(const RunOptions& options) {
  std::vector<std::u16string> names{u"WScript"};
  for (const auto& [name, value] : options.named_objects) names.push_back(name.Str());
  return names;
}

}  // namespace

CString FormatScriptMessage(const CString& path, int line, int column, const char16_t* kind, const CString& text) {
  CString message;
  message.Format(u"%s(%d, %d) VBScript %s error: %s", path.GetString(), line, column, kind, text.GetString());
  return message;
}

std::optional<SyntaxError> CheckSyntax(std::u16string_view text) {
  std::optional<SyntaxError> result;
  RunWithLargeStack([&] {
    try {
      std::unique_ptr<Program> program = CompileScript(text, {u"WScript"});
    } catch (const CompileError& error) {
      result = SyntaxError{error.line, error.column, error.text};
    }
  });
  return result;
}

RunResult RunScript(std::u16string_view text, ScriptHost& host, const RunOptions& options) {
  RunResult result;
  auto fail = [&](int exit_code, CString message) {
    result.exit_code = exit_code;
    result.message = std::move(message);
    host.WriteErr(result.message + u"\r\n");
  };
  // Compiling recurses over the text's nesting too, so it shares the large stack.
  RunWithLargeStack([&] {
    std::unique_ptr<Program> program;
    try {
      program = CompileScript(text, NamedItems(options));
    } catch (const CompileError& error) {
      fail(kExitCompileError, FormatScriptMessage(options.script_path, error.line, error.column, u"compilation", error.text));
      return;
    }
    Engine engine(std::move(program));
    engine.SetHost(&host);
    engine.SetGlobal(u"WScript", Variant(std::static_pointer_cast<core::Dispatch>(std::make_shared<WScriptObject>(host, options))));
    for (const auto& [name, value] : options.named_objects) engine.SetGlobal(name.Str(), value);
    try {
      engine.Run();
    } catch (const QuitRequest& quit) {
      result.exit_code = quit.exit_code;
    } catch (const ScriptError& error) {
      CString description = error.description.IsEmpty() ? CString(u"Unknown runtime error") : error.description;
      fail(kExitRuntimeError, FormatScriptMessage(options.script_path, error.line, error.column, u"runtime", description));
    } catch (const std::exception& failure) {
      // Statements turn failures into script errors; this catches what happens between them.
      fail(kExitRuntimeError, FormatScriptMessage(options.script_path, 0, 0, u"runtime", CString(failure.what())));
    }
  });
  return result;
}

}  // namespace pelmaris::script
