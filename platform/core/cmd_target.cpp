#include "platform/core/cmd_target.h"

#include <algorithm>

namespace {

constexpr WPARAM kLowWord = 0xFFFF;

template <class Entry>
const Entry* FindEntry(const std::vector<Entry>& entries, UINT id) {
  auto found = std::find_if(entries.begin(), entries.end(),
                            [id](const Entry& entry) { return id >= entry.first && id <= entry.last; });
  return found == entries.end() ? nullptr : &*found;
}

}  // namespace

bool CCmdTarget::OnCommand(UINT id) {
  const CommandEntry* entry = FindEntry(commands_, id);
  if (!entry) return false;
  entry->handler(id);
  return true;
}

bool CCmdTarget::OnUpdateCommand(CCmdUI& cmd_ui) {
  if (const UpdateEntry* entry = FindEntry(updates_, cmd_ui.m_nID)) {
    entry->handler(cmd_ui);
    return true;
  }
  if (!HasCommandHandler(cmd_ui.m_nID)) return false;
  cmd_ui.Enable(true);
  return true;
}

std::optional<LRESULT> CCmdTarget::OnMessage(UINT message, WPARAM w_param, LPARAM l_param) {
  if (message == WM_COMMAND) {
    if (!OnCommand(static_cast<UINT>(w_param & kLowWord))) return std::nullopt;
    return 0;
  }
  auto found = std::find_if(messages_.begin(), messages_.end(),
                            [message](const MessageEntry& entry) { return entry.message == message; });
  if (found == messages_.end()) return std::nullopt;
  return found->handler(w_param, l_param);
}

bool CCmdTarget::HasCommandHandler(UINT id) const { return FindEntry(commands_, id) != nullptr; }

void CCmdTarget::ON_COMMAND(UINT id, CommandHandler handler) {
  commands_.push_back({id, id, [handler = std::move(handler)](UINT) { handler(); }});
}

void CCmdTarget::ON_COMMAND_RANGE(UINT first, UINT last, RangeHandler handler) {
  commands_.push_back({first, last, std::move(handler)});
}

void CCmdTarget::ON_UPDATE_COMMAND_UI(UINT id, UpdateHandler handler) {
  updates_.push_back({id, id, std::move(handler)});
}

void CCmdTarget::ON_UPDATE_COMMAND_UI_RANGE(UINT first, UINT last, UpdateHandler handler) {
  updates_.push_back({first, last, std::move(handler)});
}

void CCmdTarget::ON_MESSAGE(UINT message, MessageHandler handler) {
  messages_.push_back({message, std::move(handler)});
}

namespace pelmaris::core {

bool RouteCommand(std::span<CCmdTarget* const> chain, UINT id) {
  return std::any_of(chain.begin(), chain.end(), [id](CCmdTarget* target) { return target && target->OnCommand(id); });
}

void RouteCommandUpdate(std::span<CCmdTarget* const> chain, CCmdUI& cmd_ui) {
  for (CCmdTarget* target : chain) {
    if (target && target->OnUpdateCommand(cmd_ui)) return;
  }
  cmd_ui.Enable(false);
}

}  // namespace pelmaris::core
