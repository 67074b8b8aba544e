#pragma once
// A time picker that shows hours and minutes in the user's own time format (the toolkit's
// picker follows neither the format nor the separator). Typing a time and the spin arrows
// (one minute a step) both change it.
#include <wx/panel.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "platform/core/cstring.h"

namespace pelmaris::ui {

class TimePicker : public wxPanel {
 public:
  TimePicker(wxWindow* parent, int id);

  void SetTime(int hour, int minute);
  // Reads what was typed first; text that is no time leaves the last value.
  int GetHour();
  int GetMinute();
  wxTextCtrl* GetText() { return text_; }

 private:
  void ShowTime();
  void ReadTyped();
  void Step(int minutes);

  wxTextCtrl* text_;
  wxSpinButton* spin_;
  int hour_ = 0;
  int minute_ = 0;
};

// The user's time format without its seconds: the first time separator followed by "ss" goes.
CString PickerTimeFormat();
// The hour and minute of a typed time ("7:05", "7:05 PM", "19.05"); false when it is none.
bool ParsePickerTime(const CString& text, int& hour, int& minute);

}  // namespace pelmaris::ui
