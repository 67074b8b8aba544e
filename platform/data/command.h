#pragma once
// A statement to run on a connection.
#include <memory>

#include "platform/core/cstring.h"
#include "platform/data/connection.h"

namespace pelmaris::data {

class Command {
 public:
  // The connection is not owned; it must outlive the command's use.
  void SetActiveConnection(Connection* connection) { connection_ = connection; }
  Connection* GetActiveConnection() const { return connection_; }
  CString GetCommandText() const { return text_; }
  void SetCommandText(const CString& text) { text_ = text; }
  std::unique_ptr<Recordset> Execute();

 private:
  Connection* connection_ = nullptr;
  CString text_;
};

}  // namespace pelmaris::data
