#include <mutex>

#include "platform/script/dictionary_object.h"
#include "platform/script/file_system_object.h"
#include "platform/script/host.h"
#include "platform/script/object_registry.h"
#include "platform/script/regexp_object.h"
#include "platform/script/shell_object.h"
#include "platform/script/sqldmo_object.h"

namespace pelmaris::script {

void RegisterScriptObjects() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterProgId(u"Scripting.Dictionary", [] { return std::make_shared<DictionaryObject>(); });
    RegisterProgId(u"Scripting.FileSystemObject", [] { return std::make_shared<FileSystemObject>(); });
    RegisterProgId(u"WScript.Shell", [] { return std::make_shared<ShellObject>(); });
    RegisterProgId(u"VBScript.RegExp", [] { return std::make_shared<RegExpObject>(); });
    RegisterProgId(u"SQLDMO.Application", [] { return std::make_shared<SqlDmoApplication>(); });
  });
}

}  // namespace pelmaris::script
