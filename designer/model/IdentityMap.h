#pragma once
// Identities that tie relations and criteria to fields inside one saved query. Writing numbers
// the tables and fields 1, 2, ... in the order they are written (stable files, unlike
// addresses); reading maps each identity back to the object read with it.
#include <cstdint>
#include <unordered_map>

class CField;
class CTable;

class CIdentityMap {
 public:
  int32_t IdentityOf(const void* object);

  // A repeated identity means a damaged file: the reader refuses it.
  void RecordTable(int32_t identity, CTable* table);
  void RecordField(int32_t identity, CField* field);
  // The field read with that identity; throws the damaged-file error when there is none.
  CField* FieldOf(int32_t identity) const;

  void Clear();

 private:
  std::unordered_map<const void*, int32_t> written_;
  std::unordered_map<int32_t, CTable*> tables_;
  std::unordered_map<int32_t, CField*> fields_;
};
