/*
 * Exposes the data layer's Stream to scripts as a late-bound object. The member table maps a
 * script name to a small function that converts the arguments, calls the wrapped stream_ and puts
 * the result in a Variant; calls without a result go through Do. The wrapper keeps no state
 * besides stream_, so the order in which calls are valid is up to Stream.
 */
#include "platform/data/script_stream.h"

#include "platform/data/ado_script_object.h"
#include "platform/data/stream.h"

namespace pelmaris::data {
namespace {

using core::MemberTable;
using core::Variant;
using Args = ScriptArgs;

class ScriptStream : public AdoObject<ScriptStream> {
 public:
  static constexpr const char16_t* kSource = u"ADODB.Stream";
  CString TypeName() const override { return u"Stream"; }
  static const MemberTable<ScriptStream>& Members() {
    // Built on the first call and shared by all instances, which is why the functions receive the
    // object as a parameter.
    static const auto table =
        MemberTable<ScriptStream>()
            .Method(u"Open", [](ScriptStream& s, Args) { return s.Do([&] { s.stream_.Open(); }); })
            .Method(u"Close", [](ScriptStream& s, Args) { return s.Do([&] { s.stream_.Close(); }); })
            .Property(u"State", [](ScriptStream& s, Args) { return Variant(s.stream_.State()); })
            .Property(
                u"Type", [](ScriptStream& s, Args) { return Variant(s.stream_.GetType()); },
                [](ScriptStream& s, Args, const Variant& value) { s.stream_.SetType(script::ToLong(value)); })
            .Property(
                u"Charset", [](ScriptStream& s, Args) { return Variant(s.stream_.GetCharset()); },
                [](ScriptStream& s, Args, const Variant& value) { s.stream_.SetCharset(script::ToStr(value)); })
            .Property(
                u"LineSeparator", [](ScriptStream& s, Args) { return Variant(s.stream_.GetLineSeparator()); },
                [](ScriptStream& s, Args, const Variant& value) { s.stream_.SetLineSeparator(script::ToLong(value)); })
            .Property(
                u"Position", [](ScriptStream& s, Args) { return Variant(static_cast<int>(s.stream_.GetPosition())); },
                [](ScriptStream& s, Args, const Variant& value) { s.stream_.SetPosition(script::ToLong(value)); })
            .Property(u"Size", [](ScriptStream& s, Args) { return Variant(static_cast<int>(s.stream_.GetSize())); })
            .Property(u"EOS", [](ScriptStream& s, Args) { return Variant(s.stream_.IsEOS()); })
            .Method(u"SetEOS", [](ScriptStream& s, Args) { return s.Do([&] { s.stream_.SetEOS(); }); })
            .Method(u"LoadFromFile",
                    [](ScriptStream& s, Args args) {
                      core::RequireArgs(args, 1, 1);
                      return s.Do([&] { s.stream_.LoadFromFile(TextArg(args, 0)); });
                    })
            .Method(u"SaveToFile",
                    [](ScriptStream& s, Args args) {
                      core::RequireArgs(args, 1, 2);
                      // The second argument may be left out; 1 then stands for it, ADO's
                      // adSaveCreateNotExist.
                      return s.Do([&] { s.stream_.SaveToFile(TextArg(args, 0), LongArg(args, 1, 1)); });
                    })
            .Method(u"ReadText",
                    [](ScriptStream& s, Args args) { return Variant(s.stream_.ReadText(LongArg(args, 0, -1))); })
            .Method(u"WriteText", [](ScriptStream& s, Args args) {
              core::RequireArgs(args, 1, 2);
              // Without a second argument 0 is passed, ADO's adWriteChar, which adds no line
              // separator.
              return s.Do([&] { s.stream_.WriteText(TextArg(args, 0), LongArg(args, 1, 0)); });
            });
    return table;
  }

 private:
  // Gives a call without a result the empty Variant a script method has to return. The action runs
  // before Do returns, so the callers' lambdas can capture their arguments by reference. An
  // exception from the action passes through to the caller.
  template <class F>
  Variant Do(F action) {
    action();
    return Variant();
  }
  Stream stream_;
};

}  // namespace

// Each call makes an object with a Stream of its own, so two scripts' streams share no position or
// settings.
std::shared_ptr<core::Dispatch> NewScriptStream() { return std::make_shared<ScriptStream>(); }

}  // namespace pelmaris::data
