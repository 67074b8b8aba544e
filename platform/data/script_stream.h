#pragma once
// ADODB.Stream for scripts: text and bytes read from and written to files. Apart from the
// other script objects of the layer, so that the script host offers it without the providers'
// libraries.
#include <memory>

#include "platform/core/dispatch.h"

namespace pelmaris::data {

std::shared_ptr<core::Dispatch> NewScriptStream();

}  // namespace pelmaris::data
