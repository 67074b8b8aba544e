#pragma once
// The fixed-width editor page: the lines of the files, in which clicks set column breaks.
#include <vector>

#include "designer/textfiles/FixedColumnBreaks.h"
#include "platform/core/cstring.h"

class CTextFileSheet;

class CTextFilePage3 {
 public:
  explicit CTextFilePage3(CTextFileSheet& sheet) : m_sheet(sheet) {}

  void OnSetActive() { Fill(); }
  // Reads the non-empty lines again; the breaks stay.
  void Fill();

  CFixedColumnBreaks m_breaks;
  std::vector<CString> m_lines;
  int m_nMaxLineChars = 0;

 private:
  CTextFileSheet& m_sheet;
};
