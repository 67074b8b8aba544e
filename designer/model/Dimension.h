#pragma once
#include <cstdint>
#include <memory>

#include "designer/model/Level.h"
#include "platform/core/collections.h"

class CArchive;
class CQuery;
class CTarnwickDoc;

inline constexpr int32_t kDimensionStandard = 0;
inline constexpr int32_t kDimensionTime = 1;
inline constexpr int32_t kDimensionParentChild = 2;

class CDimension {
 public:
  explicit CDimension(CTarnwickDoc* doc) : m_pDoc(doc) {}
  CDimension(CTarnwickDoc* doc, const CString& name, int32_t type)
      : m_strName(name), m_nType(type), m_pDoc(doc) {}
  virtual ~CDimension() = default;

  CLevel* FindLevel(const CString& name) const;
  void RemoveQueryExpressions(const CQuery* query);
  int AddLevel(std::unique_ptr<CLevel> level);

  virtual void SerializeVersioned(CArchive& ar, int version);

  CString m_strName;
  CString m_strCubeName;
  CString m_strAllLevelName;
  COwningArray<CLevel> m_arrLevels;
  int32_t m_nType = kDimensionStandard;
  CTarnwickDoc* m_pDoc = nullptr;
  int32_t m_nMembersWithSameName = 0;
};
