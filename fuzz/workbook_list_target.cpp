#include "browser/document/WorkbookList.h"
#include "fuzz/archive_reader.h"

namespace pelmaris::fuzz {

void FuzzWorkbookList(Input input) {
  CWorkbookList list;
  LoadThenStore(input, [&list](CArchive& ar) { list.Serialize(ar); });
}

}  // namespace pelmaris::fuzz
