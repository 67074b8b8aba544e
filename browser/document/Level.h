#pragma once
#include "platform/core/cstring.h"

// One level of a dimension's first hierarchy as the catalog names it ("(All)" for the all level).
class CLevel {
 public:
  explicit CLevel(CString name = {}) : m_strName(std::move(name)) {}

  CString m_strName;
};
