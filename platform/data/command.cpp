#include "platform/data/command.h"

#include "platform/data/ado_types.h"
#include "platform/data/data_error.h"

namespace pelmaris::data {

std::unique_ptr<Recordset> Command::Execute(std::span<const Parameter> parameters) {
  if (!connection_) {
    ThrowDataError(kErrObjectClosed, u"The connection cannot be used to perform this operation. It is either closed or "
                                     u"invalid in this context.");
  }
  auto recordset = std::make_unique<Recordset>();
  recordset->Attach(connection_->Session().ExecuteWithParameters(text_.Str(), parameters), text_);
  return recordset;
}

}  // namespace pelmaris::data
