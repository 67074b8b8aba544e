#pragma once
// A date picker that shows and reads dates in the user's short date format. The toolkit's picker
// formats and parses by the C library's locale, which the programs leave at C (text written for
// programs stays in C), so it would show and take M/D/YYYY on every desktop. Typing a date and
// the drop-down calendar both change it.
#include <wx/combo.h>

#include "platform/core/cstring.h"
#include "platform/core/ole_date_time.h"

namespace pelmaris::ui {

class DatePicker : public wxComboCtrl {
 public:
  DatePicker(wxWindow* parent, int id);

  void SetDate(const COleDateTime& date);
  // Reads what was typed first; text that is no date leaves the last value.
  COleDateTime GetDate();

 private:
  void ShowDate();
  void ReadTyped();

  COleDateTime date_;
};

// The user's short date with the whole year ("dd/MM/yy" shows as "dd/MM/yyyy").
CString PickerDateFormat();
// A date typed in the order of day, month and year of the user's short date ("1.3.2025" is
// 1 March where it is d.M.yyyy, 3 January where it is M/d/yyyy); a two-digit year falls in
// 1930-2029. An invalid date when the text holds no such date.
COleDateTime ParsePickerDate(const CString& text);

}  // namespace pelmaris::ui
