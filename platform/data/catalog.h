#pragma once
// The catalog of a connection: its tables with their type texts ("TABLE", "VIEW", "LINK",
// "PASS-THROUGH", "SYSTEM TABLE" ...) and columns.
#include <optional>
#include <vector>

#include "platform/core/cstring.h"
#include "platform/data/connection.h"

namespace pelmaris::data {

class Catalog {
 public:
  struct Column {
    CString name;
    int type = 0;
    long defined_size = 0;
  };
  struct Table {
    CString name;
    CString type;
  };

  // The connection is not owned and must be open; the table list is read now.
  void SetActiveConnection(Connection* connection);
  Connection* GetActiveConnection() const { return connection_; }

  int TableCount() const;
  const Table& GetTable(int index) const;
  // By name, compared without regard to case; throws when there is none.
  const Table& GetTable(const CString& name) const;
  std::vector<Column> GetColumns(const Table& table) const;

 private:
  void CheckConnection() const;

  Connection* connection_ = nullptr;
  std::vector<Table> tables_;
};

}  // namespace pelmaris::data
