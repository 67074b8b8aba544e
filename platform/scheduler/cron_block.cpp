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

std::string_view LineText(const std::string& text, const LineSpan& line) {
  std::string_view view(text.data() + line.begin, line.end - line.begin);
  if (!view.empty() && view.back() == '\n') view.remove_suffix(1);
  if (!view.empty() && view.back() == '\r') view.remove_suffix(1);
  return view;
}

// Line indexes of a block's BEGIN and END lines.
struct BlockLines {
  std::size_t begin;
  std::size_t end;
};

// The block's lines: nothing inside the outer optional for a damaged block, an empty inner one
// when the text has no such block.
std::optional<std::optional<BlockLines>> FindBlock(const std::string& text, const std::vector<LineSpan>& lines,
                                                   std::string_view begin_marker, std::string_view end_marker) {
  std::optional<std::size_t> begin;
  std::optional<std::size_t> end;
  for (std::size_t line_idx = 0; line_idx < lines.size(); ++line_idx) {
    const std::string_view line = LineText(text, lines[line_idx]);
    if (line == begin_marker) {
      if (begin) return std::nullopt;
      begin = line_idx;
    } else if (line == end_marker) {
      if (!begin || end) return std::nullopt;
      end = line_idx;
    }
  }
  if (begin.has_value() != end.has_value()) return std::nullopt;
  if (!begin) return std::optional<BlockLines>();
  return std::optional<BlockLines>(BlockLines{*begin, *end});
}

// Whether a shared-block line runs through a lock file directly in the store's folder.
bool RunsInStore(std::string_view line, const std::string& store) {
  std::string quoted_folder = CronShellWord(store + "/");
  quoted_folder.pop_back();  // the word goes on with the item's name
  const std::string prefix = "flock '-n' " + quoted_folder;
  const std::size_t found = line.find(prefix);
  if (found == std::string_view::npos) return false;
  const std::size_t name = found + prefix.size();
  const std::size_t lock = line.find(".lock' ", name);
  return lock != std::string_view::npos && line.substr(name, lock - name).find('/') == std::string_view::npos;
}

// The shared block without the store's lines, or "" when no item line is left. An item's
// comment line stays only with lines of its own.
std::string SharedBlockWithout(const std::string& text, const std::vector<LineSpan>& lines, const BlockLines& block,
                               const std::string& store) {
  std::string kept;
  std::string comment;
  for (std::size_t line_idx = block.begin + 1; line_idx < block.end; ++line_idx) {
    const std::string_view line = LineText(text, lines[line_idx]);
    if (line.starts_with("#")) {
      comment = std::string(line) + "\n";
      continue;
    }
    if (RunsInStore(line, store)) continue;
    kept += comment + std::string(line) + "\n";
    comment.clear();
  }
  if (kept.empty()) return {};
  return std::string(kSharedCronBlockBegin) + "\n" + kept + kSharedCronBlockEnd + "\n";
}

}  // namespace

std::optional<std::string> CronTimeFields(const TASK_TRIGGER& trigger) {
  if (trigger.wStartHour > 23 || trigger.wStartMinute > 59) return std::nullopt;
  std::optional<std::string> days = DayFields(trigger);
  if (!days) return std::nullopt;
  return std::to_string(trigger.wStartMinute) + " " + std::to_string(trigger.wStartHour) + " " + *days;
}

std::string ShellWord(const std::string& word) {
  std::string out = "'";
  for (char ch : word) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

std::string CronShellWord(const std::string& word) {
  std::string out = "'";
  for (char ch : word) {
    if (ch == '\'') {
      out += "'\\''";
    } else if (ch == '%') {
      out += "\\%";
    } else if (ch == '\\') {
      out += "\\''";  // a quote after it: cron takes "\\" for "\" and "\%" for "%"
    } else {
      out += ch;
    }
  }
  return out + "'";
}

std::string CronBlockBegin(const std::string& store) {
  return "# BEGIN Pelmaris work items of " + store + " (generated; edit them with the programs)";
}

std::string CronBlockEnd(const std::string& store) { return "# END Pelmaris work items of " + store; }

std::string CronItemComment(const std::string& name) {
  std::string text = name;
  for (char& ch : text) {
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
  }
  const bool marker_like = text.starts_with("BEGIN") || text.starts_with("END");
  return (marker_like ? "# item: " : "# ") + text;
}

std::string CronBlockText(const std::string& store, const std::vector<CronItem>& items) {
  if (items.empty()) return {};
  std::string block = CronBlockBegin(store) + "\n";
  for (const CronItem& item : items) {
    block += CronItemComment(item.name) + "\n";
    for (const std::string& line : item.lines) block += line + "\n";
  }
  return block + CronBlockEnd(store) + "\n";
}

std::optional<std::string> MergeCronBlock(const std::string& crontab, const std::string& store, const std::string& block) {
  const std::vector<LineSpan> lines = Lines(crontab);
  const auto own = FindBlock(crontab, lines, CronBlockBegin(store), CronBlockEnd(store));
  const auto shared = FindBlock(crontab, lines, kSharedCronBlockBegin, kSharedCronBlockEnd);
  if (!own || !shared) return std::nullopt;
  if (*own && *shared && (*own)->begin < (*shared)->end && (*shared)->begin < (*own)->end) return std::nullopt;
  std::string merged;
  for (std::size_t line_idx = 0; line_idx < lines.size(); ++line_idx) {
    if (*own && line_idx == (*own)->begin) {
      merged += block;
      line_idx = (*own)->end;
    } else if (*shared && line_idx == (*shared)->begin) {
      merged += SharedBlockWithout(crontab, lines, **shared, store);
      line_idx = (*shared)->end;
    } else {
      merged.append(crontab, lines[line_idx].begin, lines[line_idx].end - lines[line_idx].begin);
    }
  }
  if (*own || block.empty()) return merged;
  if (!merged.empty() && merged.back() != '\n') merged += '\n';
  return merged + block;
}

}  // namespace pelmaris::scheduler
