#include "platform/ui/date_picker.h"

#include <wx/calctrl.h>

#include <string>
#include <vector>

#include "platform/core/locale.h"
#include "platform/ui/wx_text.h"

namespace pelmaris::ui {
namespace {

constexpr int kMaxYearDigits = 4;

COleDateTime InvalidDate() {
  COleDateTime date;
  date.SetStatus(COleDateTime::invalid);
  return date;
}

// "dMy" for d.M.yyyy: the order in which a picture shows day, month and year, quoted text left out.
std::u16string FieldOrder(const CString& picture) {
  std::u16string order;
  bool quoted = false;
  for (const char16_t ch : picture.Str()) {
    if (ch == u'\'') quoted = !quoted;
    const bool field = ch == u'd' || ch == u'M' || ch == u'y';
    if (!quoted && field && order.find(ch) == std::u16string::npos) order.push_back(ch);
  }
  return order.size() == 3 ? order : u"Mdy";
}

struct TypedNumber {
  int value = 0;
  int digits = 0;
};

// The runs of digits in a text; false when one is longer than a year.
bool TypedNumbers(const CString& text, std::vector<TypedNumber>& numbers) {
  for (int at = 0; at < text.GetLength();) {
    if (text[at] < u'0' || text[at] > u'9') {
      ++at;
      continue;
    }
    TypedNumber number;
    for (; at < text.GetLength() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
      if (++number.digits > kMaxYearDigits) return false;
      number.value = number.value * 10 + (text[at] - u'0');
    }
    numbers.push_back(number);
  }
  return true;
}

wxString PickerText(const COleDateTime& date) {
  return ToWx(core::Locale::Current().FormatDateTime(date, PickerDateFormat()));
}

// A calendar that drops down from the picker; the picker's text follows its selection.
class CalendarPopup : public wxCalendarCtrl, public wxComboPopup {
 public:
  bool Create(wxWindow* parent) override {
    if (!wxCalendarCtrl::Create(parent, wxID_ANY, wxDateTime::Today(), wxPoint(0, 0))) return false;
    Bind(wxEVT_CALENDAR_SEL_CHANGED, [this](wxCalendarEvent&) { m_combo->SetText(GetStringValue()); });
    Bind(wxEVT_CALENDAR_DOUBLECLICKED, [this](wxCalendarEvent&) { Dismiss(); });
    return true;
  }
  wxWindow* GetControl() override { return this; }
  wxSize GetAdjustedSize(int, int, int) override { return GetBestSize(); }

  void SetStringValue(const wxString& text) override {
    const COleDateTime date = ParsePickerDate(ToCString(text));
    if (date.GetStatus() == COleDateTime::valid) {
      SetDate(wxDateTime(date.GetDay(), static_cast<wxDateTime::Month>(date.GetMonth() - 1), date.GetYear()));
    }
  }
  wxString GetStringValue() const override {
    const wxDateTime picked = GetDate();
    if (!picked.IsValid()) return m_combo->GetValue();
    const COleDateTime date(picked.GetYear(), picked.GetMonth() + 1, picked.GetDay(), 0, 0, 0);
    return PickerText(date);
  }
};

}  // namespace

CString PickerDateFormat() {
  const std::u16string& text = core::Locale::Current().short_date.Str();
  std::u16string format;
  bool quoted = false;
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    if (text[pos] == u'\'') quoted = !quoted;
    if (quoted || text[pos] != u'y') {
      format.push_back(text[pos]);
      continue;
    }
    format += u"yyyy";
    while (pos + 1 < text.size() && text[pos + 1] == u'y') ++pos;
  }
  return CString(format);
}

COleDateTime ParsePickerDate(const CString& text) {
  std::vector<TypedNumber> numbers;
  if (!TypedNumbers(text, numbers) || numbers.size() != 3) return InvalidDate();
  const std::u16string order = FieldOrder(core::Locale::Current().short_date);
  int year = 0;
  int month = 0;
  int day = 0;
  for (std::size_t field_idx = 0; field_idx < order.size(); ++field_idx) {
    const TypedNumber& number = numbers[field_idx];
    if (order[field_idx] == u'd') day = number.value;
    if (order[field_idx] == u'M') month = number.value;
    if (order[field_idx] != u'y') continue;
    year = number.value;
    if (number.digits <= 2) year += year < 30 ? 2000 : 1900;
  }
  return COleDateTime(year, month, day, 0, 0, 0);
}

DatePicker::DatePicker(wxWindow* parent, int id) : wxComboCtrl(parent, id), date_(COleDateTime::GetCurrentTime()) {
  SetPopupControl(new CalendarPopup);
  SetPopupAnchor(wxRIGHT);
  // Wide enough for the longest date of the format.
  SetInitialSize(GetSizeFromTextSize(GetTextExtent(PickerText(COleDateTime(2000, 12, 28, 0, 0, 0)) + "00").x));
  GetTextCtrl()->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
    ReadTyped();
    event.Skip();
  });
  ShowDate();
}

void DatePicker::SetDate(const COleDateTime& date) {
  if (date.GetStatus() != COleDateTime::valid) return;
  date_ = date;
  ShowDate();
}

COleDateTime DatePicker::GetDate() {
  ReadTyped();
  return date_;
}

void DatePicker::ShowDate() { ChangeValue(PickerText(date_)); }

void DatePicker::ReadTyped() {
  const COleDateTime typed = ParsePickerDate(ToCString(GetValue()));
  if (typed.GetStatus() == COleDateTime::valid) date_ = typed;
  ShowDate();
}

}  // namespace pelmaris::ui
