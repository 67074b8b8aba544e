#include "platform/script/dictionary_object.h"
#include "platform/script/file_system_object.h"
#include "platform/script/host_objects.h"
#include "platform/script/regexp_object.h"
#include "platform/script/shell_object.h"
#include "platform/script/sqldmo_object.h"

namespace pelmaris::script {

std::vector<std::pair<const char16_t*, ObjectFactory>> HostObjectFactories() {
  return {
      {u"Scripting.Dictionary", [] { return std::make_shared<DictionaryObject>(); }},
      {u"Scripting.FileSystemObject", [] { return std::make_shared<FileSystemObject>(); }},
      {u"WScript.Shell", [] { return std::make_shared<ShellObject>(); }},
      {u"VBScript.RegExp", [] { return std::make_shared<RegExpObject>(); }},
      {u"SQLDMO.Application", [] { return std::make_shared<SqlDmoApplication>(); }},
  };
}

std::vector<std::pair<const void*, ItemValueReader>> HostItemValueReaders() { return {MatchesItemValueReader()}; }

}  // namespace pelmaris::script
