#pragma once
// A statement to run on a connection.
#include <memory>
#include <span>

#include "platform/core/cstring.h"
#include "platform/data/connection.h"
#include "platform/data/parameter.h"

namespace pelmaris::data {

class Command {
 public:
  // The connection is not owned; it must outlive the command's use.
  void SetActiveConnection(Connection* connection) { connection_ = connection; }
  Connection* GetActiveConnection() const { return connection_; }
  CString GetCommandText() const { return text_; }
  void SetCommandText(const CString& text) { text_ = text; }
  // Runs the text with values for its "?" markers, in order.
  std::unique_ptr<Recordset> Execute(std::span<const Parameter> parameters = {});

 private:
  Connection* connection_ = nullptr;
  CString text_;
};

}  // namespace pelmaris::data
