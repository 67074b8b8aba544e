#pragma once
#include <memory>

#include "designer/model/Criterias.h"
#include "designer/model/Geometry.h"
#include "designer/model/Relation.h"
#include "designer/model/Table.h"
#include "platform/core/collections.h"

class CArchive;
class CDiagramMetrics;
class CTarnwickDoc;

// One query of a project: linked tables, their joins and the filter.
class CQuery {
 public:
  // With make_identifier a new GUID text becomes the identifier (the loader reads its own).
  CQuery(CTarnwickDoc* doc, bool make_identifier);
  virtual ~CQuery() = default;

  CString GetIdentifier() const { return m_strIdentifier; }
  bool HasCriterionOnField(const CField* field) const;
  CTable* FindTableBySourceName(const CString& source_name) const;
  void SortRelationsByJoinType();
  // Takes ownership; the first table added becomes the selected one when none is.
  int AddTable(std::unique_ptr<CTable> table);
  int AddRelation(std::unique_ptr<CRelation> relation);

  // Replaces every occurrence of old_reference by new_reference (case-sensitive) in the
  // expressions the project's levels, member properties and stored measures keep for this query.
  void ReplaceFieldReference(const CString& old_reference, const CString& new_reference);

  // width and height: the visible area, where a new box goes first; depth: how far down the
  // diagram scrolls, where a new box goes when the visible area has no room for it.
  void CalcLayout(const CDiagramMetrics& metrics, int width, int height, int depth = 0);
  CPoint FindFreeTablePosition(const CTable* table, int width, int height, int depth = 0) const;

  virtual void SerializeVersioned(CArchive& ar, int version);
  // Appends copies of source's tables, relations and criteria through the file records;
  // this query keeps its own identifier.
  void CopyFrom(const CQuery& source, int version);

  COwningArray<CTable> m_arrTables;
  COwningArray<CRelation> m_arrRelations;
  CString m_strName;
  CTable* m_pSelectedTable = nullptr;
  CRelation* m_pSelectedRelation = nullptr;
  CTarnwickDoc* m_pDoc = nullptr;
  CCriterias m_criterias;
  CString m_strIdentifier;
};
