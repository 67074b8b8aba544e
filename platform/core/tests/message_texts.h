#pragma once
// The texts of the message boxes a services object showed (the headless one or a windowed one),
// oldest first.
#include <vector>

#include "platform/core/cstring.h"

namespace pelmaris::testing {

template <class Services>
std::vector<CString> MessageTexts(const Services& services) {
  std::vector<CString> texts;
  for (const auto& message : services.GetMessages()) texts.push_back(message.text);
  return texts;
}

// The same, and the services forget them.
template <class Services>
std::vector<CString> TakeMessageTexts(Services& services) {
  std::vector<CString> texts = MessageTexts(services);
  services.ClearMessages();
  return texts;
}

}  // namespace pelmaris::testing
