#pragma once
// The rows a cube is built from: text fields by column, streamed.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pelmaris::olap {

class CubeRowSource {
 public:
  virtual ~CubeRowSource() = default;
  // Column names in field order.
  virtual const std::vector<std::u16string>& ColumnNames() const = 0;
  // The next row's fields in column order (a short row has fewer); false at the end. The
  // views stay valid until the next call.
  virtual bool Next(std::vector<std::u16string_view>& fields) = 0;
};

// Opens `table` of the source that the nested connection string `source_dsn` names; throws
// CubeError when it cannot.
using RowSourceOpener =
    std::function<std::unique_ptr<CubeRowSource>(std::u16string_view source_dsn, std::u16string_view table)>;

}  // namespace pelmaris::olap
