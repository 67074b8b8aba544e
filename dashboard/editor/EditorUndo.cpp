// Undo records, groups, the undoable wrappers and the search and replace built on them.
#include <algorithm>

#include "dashboard/editor/EditorCore.h"

namespace {

// Only ASCII letters change and the length stays the same, so an index found in the upper-case
// copy is also valid in the original line.
std::u16string UpperCase(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = ToUpperAscii(c);
  return out;
}

}  // namespace

// Older groups go first; the open group is never cut, so it may pass the limit until the next
// group starts, and is then dropped whole.
void CEditorCore::TrimUndoList(bool begins_group) {
  while (static_cast<int>(m_undo.size()) >= kUndoLimit) {
    // The search starts at the second record because the first is itself a group start. With
    // starts at 0, 3 and 7, records 0 to 2 go and the list then begins with the old record 3.
    auto next_start = std::find_if(m_undo.begin() + 1, m_undo.end(),
                                   [](const SUndoRecord& record) { return (record.flags & kUndoGroupStart) != 0; });
    // No later start means that one group fills the list. It stays while it is still growing; if a
    // new group is about to begin, next_start is the end and the whole list is erased.
    if (next_start == m_undo.end() && !begins_group) return;
    // The position counts records from the front, so it drops by the number removed. This must be
    // worked out before erase invalidates the iterators.
    m_nUndoPosition -= static_cast<int>(next_start - m_undo.begin());
    m_undo.erase(m_undo.begin(), next_start);
  }
}

void CEditorCore::RecordUndoStep(bool inserted, SEditPos start, SEditPos end, std::u16string_view text, int action) {
  // An edit made after an undo discards the records that could still be redone, so the position
  // equals the list size before trimming and appending.
  if (m_nUndoPosition < static_cast<int>(m_undo.size())) m_undo.resize(static_cast<std::size_t>(m_nUndoPosition));
  // The first record of an empty list gets the start flag even if none was requested, as the
  // backward walks in UndoGroup and UndoGroupName look for it.
  const bool begins_group = m_bNextBeginsGroup || m_undo.empty();
  TrimUndoList(begins_group);
  SUndoRecord record;
  record.flags = inserted ? kUndoInserted : 0;
  if (begins_group) record.flags |= kUndoGroupStart;
  m_bNextBeginsGroup = false;
  record.start = start;
  record.end = end;
  record.action = action;
  record.text = std::u16string(text);
  m_undo.push_back(std::move(record));
  m_nUndoPosition = static_cast<int>(m_undo.size());
}

// While the group is open, the wrappers below add their records to it instead of opening their
// own. With begins_group false the next record gets no start flag and so joins the group before
// it.
void CEditorCore::OpenUndoGroup(bool begins_group) {
  m_bGroupOpen = true;
  m_bNextBeginsGroup = begins_group;
}

// The edit comes first, so a refused insertion leaves no record and does not touch the caller's
// end.
bool CEditorCore::InsertWithUndo(int line, int ch, std::u16string_view text, int action, SEditPos* end) {
  SEditPos after;
  if (!InsertTextAt(line, ch, text, &after)) return false;
  const bool opened = !m_bGroupOpen;
  if (opened) OpenUndoGroup(true);
  RecordUndoStep(true, {ch, line}, after, text, action);
  if (opened) CloseUndoGroup();
  if (end) *end = after;
  return true;
}

bool CEditorCore::RemoveWithUndo(int start_line, int start_ch, int end_line, int end_ch, int action) {
  CString removed;
  // The text must be copied before it is removed, since undo can restore it only from the record.
  CopyTextRange(start_line, start_ch, end_line, end_ch, removed);
  if (!RemoveTextRange(start_line, start_ch, end_line, end_ch)) return false;
  const bool opened = !m_bGroupOpen;
  if (opened) OpenUndoGroup(true);
  RecordUndoStep(false, {start_ch, start_line}, {end_ch, end_line}, removed.Str(), action);
  if (opened) CloseUndoGroup();
  return true;
}

void CEditorCore::CloseUndoGroup() {
  if (m_nUndoPosition > 0) {
    // Set before the follow-up edit, so that an automatic indent becomes its own undo step,
    // separate from the line break.
    m_bNextBeginsGroup = true;
    const SUndoRecord& last = m_undo[static_cast<std::size_t>(m_nUndoPosition - 1)];
    // A copy is needed because AfterEditGroup may add a record, which can move or trim the list
    // that last refers to.
    const std::u16string text = last.text;
    AfterEditGroup(last.action, text);
  }
  // The group closes only after the follow-up edit; otherwise that nested InsertWithUndo would
  // open and close another group.
  m_bGroupOpen = false;
}

// Reverts records from newest to oldest, because each one's positions hold only once the later
// edits are gone. The record with the start flag is the last one reverted.
bool CEditorCore::UndoGroup(SEditPos& pos) {
  while (m_nUndoPosition > 0) {
    const SUndoRecord record = m_undo[static_cast<std::size_t>(--m_nUndoPosition)];
    if (record.flags & kUndoInserted) {
      RemoveTextRange(record.start.line, record.start.ch, record.end.line, record.end.ch);
      pos = record.start;
    } else {
      InsertTextAt(record.start.line, record.start.ch, record.text, &pos);
    }
    if (record.flags & kUndoGroupStart) break;
  }
  return true;
}

bool CEditorCore::RedoGroup(SEditPos& pos) {
  while (m_nUndoPosition < static_cast<int>(m_undo.size())) {
    const SUndoRecord record = m_undo[static_cast<std::size_t>(m_nUndoPosition)];
    if (record.flags & kUndoInserted) {
      InsertTextAt(record.start.line, record.start.ch, record.text, &pos);
    } else {
      RemoveTextRange(record.start.line, record.start.ch, record.end.line, record.end.ch);
      pos = record.start;
    }
    ++m_nUndoPosition;
    // Tested after the step forward, so the start flag of the group being redone does not stop it;
    // the next group's flag does.
    if (m_nUndoPosition >= static_cast<int>(m_undo.size()) ||
        (m_undo[static_cast<std::size_t>(m_nUndoPosition)].flags & kUndoGroupStart))
      break;
  }
  return true;
}

void CEditorCore::OnEditUndo() {
  SEditPos pos;
  if (m_nUndoPosition > 0 && UndoGroup(pos)) MoveAllTo(pos);
}

void CEditorCore::OnEditRedo() {
  SEditPos pos;
  if (m_nUndoPosition < static_cast<int>(m_undo.size()) && RedoGroup(pos)) MoveAllTo(pos);
}

CString CEditorCore::UndoGroupName() const {
  CString name;
  // A group is named after its first record, so later records with other actions do not change the
  // name.
  for (int idx = m_nUndoPosition - 1; idx >= 0; --idx) {
    if (!(m_undo[static_cast<std::size_t>(idx)].flags & kUndoGroupStart)) continue;
    if (!ActionName(m_undo[static_cast<std::size_t>(idx)].action, name)) name.Empty();
    break;
  }
  return name;
}

CString CEditorCore::RedoGroupName() const {
  CString name;
  if (m_nUndoPosition < static_cast<int>(m_undo.size()) &&
      !ActionName(m_undo[static_cast<std::size_t>(m_nUndoPosition)].action, name))
    name.Empty();
  return name;
}

bool CEditorCore::ActionName(int action, CString& name) const {
  static const char16_t* const kNames[] = {u"Action",        u"Paste",   u"Delete Selection", u"Cut",
                                           u"Typing",        u"BackSpace", u"Indent",         u"Drag And drop",
                                           u"Replace",       u"Delete",  u"Auto Indent"};
  name = u"Action";
  if (action >= 0 && action < static_cast<int>(std::size(kNames))) name = kNames[action];
  return true;
}

// Repeats the indentation of the line above after a typed line break: below a line that starts
// with two tabs, two tabs are inserted at the caret. The inserted action is not typing, so it
// cannot trigger another indent.
void CEditorCore::AfterEditGroup(int action, std::u16string_view text) {
  if (action != kActionTyping || text != u"\r\n" || m_bOverwrite || m_ptCursor.line == 0) return;
  const std::u16string_view above = LineText(m_ptCursor.line - 1);
  std::size_t count = 0;
  while (count < above.size() && IsBlank(above[count])) ++count;
  if (count == 0) return;
  SEditPos end;
  InsertWithUndo(m_ptCursor.line, m_ptCursor.ch, above.substr(0, count), kActionAutoIndent, &end);
  MoveAllTo(end);
}

bool CEditorCore::RemoveSelection() {
  if (!HasSelection()) return false;
  NormalizeSelection();
  const SEditPos start = m_ptOrderedSelStart, end = m_ptOrderedSelEnd;
  // Caret and selection collapse to the start before the removal, so they do not point into text
  // that is about to go.
  m_ptCursor = m_ptAnchor = start;
  SetSelectionRange(start, start);
  RemoveWithUndo(start.line, start.ch, end.line, end.ch, kActionDeleteSelection);
  return true;
}

bool CEditorCore::ReplaceSelection(std::u16string_view replacement) {
  if (!HasSelection()) return false;
  RemoveSelection();
  const SEditPos start = m_ptCursor;
  // Starting from start keeps the caret there if the insertion is refused.
  SEditPos end = start;
  InsertWithUndo(start.line, start.ch, replacement, kActionReplace, &end);
  SetSelectionRange(start, end);
  m_ptAnchor = end;
  SetCursorPosition(end);
  EnsureVisible(end.ch, end.line);
  return true;
}

bool CEditorCore::FindTextFrom(SEditPos from, SEditPos to, std::u16string_view text, SEditPos& found) const {
  if (to == SEditPos{0, 0} || text.empty()) return false;
  const std::u16string needle = UpperCase(text);
  for (int line = from.line; line <= to.line && line < LineCount(); ++line) {
    const int start = line == from.line ? from.ch : 0;
    // The start is limited to the line length because substr throws beyond it.
    const std::u16string hay = UpperCase(LineText(line).substr(static_cast<std::size_t>(std::min(start, LineLength(line)))));
    const std::size_t at = hay.find(needle);
    if (at == std::u16string::npos) continue;
    // The hit counts from the cut-off start: a search from 4 that hits at 3 means character 7.
    const int ch = start + static_cast<int>(at);
    // Only the start of the match is compared with the limit.
    if (line == to.line && ch >= to.ch) return false;
    found = {ch, line};
    return true;
  }
  return false;
}

// An empty search text would match everywhere and never advance: it replaces nothing.
void CEditorCore::ReplaceAllText(std::u16string_view find, std::u16string_view replacement) {
  if (find.empty()) return;
  SetCursorPosition({0, 0});
  SEditPos found;
  // The search resumes at the caret, which ReplaceSelection leaves after the new text, so
  // replacing "a" with "aa" does not match its own output. TextEnd is read again each time because
  // replacements move it.
  while (FindTextFrom(m_ptCursor, TextEnd(), find, found)) {
    const SEditPos match_end{found.ch + static_cast<int>(find.size()), found.line};
    SetSelectionRange(found, match_end);
    m_ptCursor = m_ptAnchor = match_end;
    EnsureVisible(match_end.ch, match_end.line);
    ReplaceSelection(replacement);
  }
}
