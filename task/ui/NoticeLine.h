#pragma once
// A line above a list that tells why something does not work now; hidden while all is well.
#include <wx/stattext.h>

#include "platform/core/cstring.h"

class NoticeLine : public wxStaticText {
 public:
  explicit NoticeLine(wxWindow* parent);
  // Shows the text, or hides the line for an empty one; the parent is laid out again when
  // the line appears or goes.
  void ShowNotice(const CString& text);
};
