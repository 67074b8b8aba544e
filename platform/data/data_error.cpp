#include "platform/data/data_error.h"

#include "platform/data/ado_types.h"

namespace pelmaris::data {

void ThrowDataError(HRESULT hr, std::u16string_view description) {
  throw _com_error(hr, CString(description));
}

void ThrowDataError(std::u16string_view description) { ThrowDataError(kErrProvider, description); }

std::u16string HideSecret(std::u16string text, std::u16string_view secret) {
  if (secret.empty()) return text;
  for (size_t pos = text.find(secret); pos != std::u16string::npos; pos = text.find(secret, pos + 8)) {
    text.replace(pos, secret.size(), u"********");
  }
  return text;
}

}  // namespace pelmaris::data
