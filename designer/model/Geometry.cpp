#include "designer/model/Geometry.h"

#include "platform/core/archive.h"

void WriteRect(CArchive& ar, const CRect& rect) { ar << rect.top << rect.left << rect.bottom << rect.right; }

void ReadRect(CArchive& ar, CRect& rect) { ar >> rect.top >> rect.left >> rect.bottom >> rect.right; }
