#include "platform/scheduler/cron_block.h"

namespace pelmaris::scheduler {
namespace {

// Numbers of the set bits, counted from `first`, joined by ",".
std::string BitList(std::uint32_t bits, int count, int first) {
  std::string out;
  for (int bit_idx = 0; bit_idx < count; ++bit_idx) {
    if ((bits & (1u << bit_idx)) == 0) continue;
    if (!out.empty()) out += ',';
    out += std::to_string(bit_idx + first);
  }
  return out;
}

std::optional<std::string> DayFields(const TASK_TRIGGER& trigger) {
  switch (trigger.TriggerType) {
    case TASK_TIME_TRIGGER_DAILY:
      if (trigger.Type.Daily.DaysInterval > 1) return std::nullopt;
      return std::string("* * *");
    case TASK_TIME_TRIGGER_WEEKLY: {
      if (trigger.Type.Weekly.WeeksInterval > 1) return std::nullopt;
      std::string days = BitList(trigger.Type.Weekly.rgfDaysOfTheWeek, 7, 0);  // cron: Sunday 0
      if (days.empty()) return std::nullopt;
      return "* * " + days;
    }
    case TASK_TIME_TRIGGER_MONTHLYDATE: {
      std::string days = BitList(trigger.Type.MonthlyDate.rgfDays, 31, 1);
      std::uint32_t months = trigger.Type.MonthlyDate.rgfMonths & 0xFFFu;
      if (days.empty() || months == 0) return std::nullopt;
      std::string month_field = months == 0xFFFu ? "*" : BitList(months, 12, 1);
      return days + " " + month_field + " *";
    }
    default:
      return std::nullopt;
  }
}

struct LineSpan {
  std::size_t begin;
  std::size_t end;  // past the line's "\n" (or the end of the text)
};

std::vector<LineSpan> Lines(const std::string& text) {
  std::vector<LineSpan> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
    lines.push_back({pos, end});
    pos = end;
  }
  return lines;
}

bool LineIs(const std::string& text, const LineSpan& line, const char* marker) {
  std::string_view view(text.data() + line.begin, line.end - line.begin);
  if (!view.empty() && view.back() == '\n') view.remove_suffix(1);
  if (!view.empty() && view.back() == '\r') view.remove_suffix(1);
  return view == marker;
}

}  // namespace

std::optional<std::string> CronTimeFields(const TASK_TRIGGER& trigger) {
  if (trigger.wStartHour > 23 || trigger.wStartMinute > 59) return std::nullopt;
  std::optional<std::string> days = DayFields(trigger);
  if (!days) return std::nullopt;
  return std::to_string(trigger.wStartMinute) + " " + std::to_string(trigger.wStartHour) + " " + *days;
}

std::string CronShellWord(const std::string& word) {
  std::string out = "'";
  for (char ch : word) {
    if (ch == '\'') {
      out += "'\\''";
    } else if (ch == '%') {
      out += "\\%";
    } else {
      out += ch;
    }
  }
  return out + "'";
}

std::string CronBlockText(const std::vector<CronItem>& items) {
  if (items.empty()) return {};
  std::string block = std::string(kCronBlockBegin) + "\n";
  for (const CronItem& item : items) {
    block += "# " + item.name + "\n";
    for (const std::string& line : item.lines) block += line + "\n";
  }
  return block + kCronBlockEnd + "\n";
}

std::optional<std::string> MergeCronBlock(const std::string& crontab, const std::string& block) {
  std::optional<LineSpan> begin_line;
  std::optional<LineSpan> end_line;
  for (const LineSpan& line : Lines(crontab)) {
    if (LineIs(crontab, line, kCronBlockBegin)) {
      if (begin_line) return std::nullopt;
      begin_line = line;
    } else if (LineIs(crontab, line, kCronBlockEnd)) {
      if (!begin_line || end_line) return std::nullopt;
      end_line = line;
    }
  }
  if (begin_line.has_value() != end_line.has_value()) return std::nullopt;
  if (begin_line) {
    return crontab.substr(0, begin_line->begin) + block + crontab.substr(end_line->end);
  }
  if (block.empty()) return crontab;
  std::string merged = crontab;
  if (!merged.empty() && merged.back() != '\n') merged += '\n';
  return merged + block;
}

}  // namespace pelmaris::scheduler
