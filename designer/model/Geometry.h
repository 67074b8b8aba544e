#pragma once
// Rectangles of the query diagram in the project file.
#include "platform/core/geometry.h"

class CArchive;

// A rectangle in a project file: top, left, bottom, right.
void WriteRect(CArchive& ar, const CRect& rect);
void ReadRect(CArchive& ar, CRect& rect);
