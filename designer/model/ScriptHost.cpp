#include "designer/model/ScriptHost.h"

#include <fstream>
#include <iterator>
#include <string>

#include "platform/core/program_folder.h"
#include "platform/core/text_codec.h"

CString ReadUtf16File(const CString& path) {
  std::ifstream file(path.ToUtf8(), std::ios::binary);
  if (!file) return {};
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (pelmaris::core::DetectByteOrderMark(bytes).length > 0) return CString(pelmaris::core::DecodeText(bytes));
  return CString(pelmaris::core::Utf16LeBytesToUtf16(bytes));
}
