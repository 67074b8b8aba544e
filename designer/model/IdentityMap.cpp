#include "designer/model/IdentityMap.h"

#include "designer/model/ProjectFileError.h"

int32_t CIdentityMap::IdentityOf(const void* object) {
  auto [entry, added] = written_.emplace(object, static_cast<int32_t>(written_.size() + 1));
  (void)added;
  return entry->second;
}

void CIdentityMap::RecordTable(int32_t identity, CTable* table) {
  if (!tables_.emplace(identity, table).second) ThrowDamagedProject();
}

void CIdentityMap::RecordField(int32_t identity, CField* field) {
  if (!fields_.emplace(identity, field).second) ThrowDamagedProject();
}

CField* CIdentityMap::FieldOf(int32_t identity) const {
  auto found = fields_.find(identity);
  if (found == fields_.end()) ThrowDamagedProject();
  return found->second;
}

void CIdentityMap::Clear() {
  written_.clear();
  tables_.clear();
  fields_.clear();
}
