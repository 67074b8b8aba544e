#include "platform/data/command.h"

#include "platform/data/ado_types.h"
#include "platform/data/data_error.h"

namespace pelmaris::data {

std::unique_ptr<Recordset> Command::Execute() {
  if (!connection_) {
    ThrowDataError(kErrObjectClosed, u"The connection cannot be used to perform this operation. It is either closed or "
                                     u"invalid in this context.");
  }
  return connection_->Execute(text_);
}

}  // namespace pelmaris::data
