#pragma once
#include "browser/document/CubeState.h"

// The favorites of one cube: named pivot states and text pairs kept for whoever wrote them.
// File: magic 0x09FD3421, version, the states, the pairs (little-endian, MFC strings).
class CCubeFavorites {
 public:
  void Serialize(CArchive& archive);
  // Adds what the file holds. True when the file was read whole or does not exist; false for
  // a file that could not be opened, a wrong magic, a version other than 1 to 3, or damage
  // (the states read completely before it are kept).
  bool Load(const CString& path);
  // Replaces the file only when the new one is complete; false when it could not be written.
  bool Save(const CString& path);
  // Case-sensitive.
  bool ContainsName(const CString& name) const;

  COwningArray<CCubeState> m_States;
  CMapStringToString m_Properties;

 private:
  // Set by loading: the file's magic and version were this program's.
  bool known_layout_ = true;
};

inline constexpr std::int32_t kFavoritesMagic = 0x09FD3421;
