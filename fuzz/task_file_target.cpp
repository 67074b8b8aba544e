/*
 * Loads a task's action list from the input, then stores it again.
 */
#include "fuzz/archive_reader.h"
#include "task/CTaskActions.h"

namespace pelmaris::fuzz {

void FuzzTaskFile(Input input) {
  CTaskActions actions;
  LoadThenStore(input, [&actions](CArchive& ar) { actions.Serialize(ar); });
}

}  // namespace pelmaris::fuzz
