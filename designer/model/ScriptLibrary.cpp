#include "designer/model/ScriptLibrary.h"

#include <string>

#include "tarnwick_model_resources.h"

CString LoadScriptLibrary() {
  const auto bytes = tarnwick_resources::Find("script_library_291.vbs");
  return CString(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
