/*
 * Reads and writes a cube's favorites through one Serialize, which takes its direction from the
 * archive. Load and Save pass it to the list file helpers, which open the file and turn archive
 * exceptions into false. A foreign magic or version raises no exception, so known_layout_ carries
 * that failure from Serialize back to Load.
 */
#include "browser/document/CubeFavorites.h"

#include <memory>

#include "browser/document/ArchiveListFile.h"

void CCubeFavorites::Serialize(CArchive& archive) {
  if (archive.IsStoring()) {
    archive << kFavoritesMagic << std::int32_t{kFavoritesVersion} << std::int32_t{m_States.GetSize()};
    for (const auto& state : m_States) state->SerializeVersioned(archive, kFavoritesVersion);
    archive << std::int32_t{m_Properties.GetCount()};
    for (const auto& [key, value] : m_Properties) archive << key << value;
    return;
  }
  std::int32_t magic = 0;
  std::int32_t version = 0;
  std::int32_t count = 0;
  archive >> magic;
  known_layout_ = false;
  if (magic != kFavoritesMagic) return;
  archive >> version;
  if (version < 1 || version > kFavoritesVersion) return;  // an unknown layout is not guessed at
  known_layout_ = true;
  archive >> count;
  for (std::int32_t state_idx = 0; state_idx < count; ++state_idx) {
    auto state = std::make_unique<CCubeState>();
    state->SerializeVersioned(archive, version);
    // Added only after it was read whole, so damage in the middle of a state leaves no half-read
    // favorite in the list.
    m_States.Add(std::move(state));
  }
  archive >> count;
  for (std::int32_t pair_idx = 0; pair_idx < count; ++pair_idx) {
    CString key;
    CString value;
    archive >> key >> value;
    // A key that is already there takes the file's value.
    m_Properties.SetAt(key, value);
  }
}

bool CCubeFavorites::Load(const CString& path) {
  known_layout_ = true;  // a missing or empty file has no layout to doubt
  // The file is read first and known_layout_ looked at second, since Serialize sets it during the
  // read.
  return LoadArchiveListFile(path, [this](CArchive& archive) { Serialize(archive); }) && known_layout_;
}

bool CCubeFavorites::Save(const CString& path) {
  return SaveArchiveListFile(path, [this](CArchive& archive) { Serialize(archive); });
}

bool CCubeFavorites::ContainsName(const CString& name) const {
  for (const auto& state : m_States) {
    if (state->m_strName == name) return true;
  }
  return false;
}
