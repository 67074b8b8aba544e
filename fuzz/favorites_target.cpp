/*
 * Loads a cube's favorites from the input, then stores the same object again.
 */
#include "browser/document/CubeFavorites.h"
#include "fuzz/archive_reader.h"

namespace pelmaris::fuzz {

void FuzzFavorites(Input input) {
  CCubeFavorites favorites;
  LoadThenStore(input, [&favorites](CArchive& ar) { favorites.Serialize(ar); });
}

}  // namespace pelmaris::fuzz
