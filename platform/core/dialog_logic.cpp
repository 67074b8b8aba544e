#include "platform/core/dialog_logic.h"

#include <thread>
#include <unordered_map>

bool CDialogLogic::IsControlEnabled(int control_id) const {
  auto found = enabled_.find(control_id);
  return found == enabled_.end() || found->second;
}

bool CDialogLogic::IsControlVisible(int control_id) const {
  auto found = visible_.find(control_id);
  return found == visible_.end() || found->second;
}

namespace pelmaris::core {
namespace {

struct Runners {
  std::mutex mutex;
  std::unordered_map<std::type_index, ModalRunner> by_type;
  ModalRunner fallback;
};

Runners& InstalledRunners() {
  static Runners runners;
  return runners;
}

ModalRunner FindRunner(const CDialogLogic& logic) {
  Runners& runners = InstalledRunners();
  std::lock_guard lock(runners.mutex);
  auto found = runners.by_type.find(typeid(logic));
  if (found != runners.by_type.end()) return found->second;
  return runners.fallback;
}

}  // namespace

void SetModalRunner(std::type_index logic_type, ModalRunner runner) {
  Runners& runners = InstalledRunners();
  std::lock_guard lock(runners.mutex);
  if (runner) {
    runners.by_type[logic_type] = std::move(runner);
  } else {
    runners.by_type.erase(logic_type);
  }
}

void SetDefaultModalRunner(ModalRunner runner) {
  Runners& runners = InstalledRunners();
  std::lock_guard lock(runners.mutex);
  runners.fallback = std::move(runner);
}

int HeadlessModalRunner::Run(CDialogLogic& logic) {
  {
    std::lock_guard lock(mutex_);
    shown_.push_back(logic.GetDialogId());
  }
  logic.ResetResult();
  logic.OnInitDialog();
  while (!logic.HasEnded()) {
    if (auto answer = NextAnswer()) {
      if (answer->fill) answer->fill(logic);
      if (logic.HasEnded()) break;
      Press(logic, answer->button);
      continue;
    }
    if (!logic.GetTimers().empty()) {
      RunTimers(logic);
      continue;
    }
    if (!Press(logic, IDCANCEL)) logic.EndDialog(IDCANCEL);
  }
  return logic.GetResult();
}

bool HeadlessModalRunner::Press(CDialogLogic& logic, int button) {
  const bool closes = button == IDOK ? logic.OnOK() : logic.OnCancel();
  if (closes && !logic.HasEnded()) logic.EndDialog(button == IDOK ? IDOK : IDCANCEL);
  return logic.HasEnded();
}

// Each timer fires its period after it was (re-)armed; a tick that kills its timer or ends
// the dialog stops it.
void HeadlessModalRunner::RunTimers(CDialogLogic& logic) {
  using Clock = std::chrono::steady_clock;
  std::map<UINT_PTR, Clock::time_point> due;
  while (!logic.HasEnded() && !logic.GetTimers().empty()) {
    const auto now = Clock::now();
    for (const auto& [timer_id, period] : logic.GetTimers()) {
      due.try_emplace(timer_id, now + std::chrono::milliseconds(period));
    }
    std::erase_if(due, [&logic](const auto& entry) { return !logic.GetTimers().contains(entry.first); });
    auto next = std::min_element(due.begin(), due.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    std::this_thread::sleep_until(next->second);
    const UINT_PTR timer_id = next->first;
    due.erase(next);
    logic.OnTimer(timer_id);
  }
}

std::optional<HeadlessModalRunner::Answer> HeadlessModalRunner::NextAnswer() {
  std::lock_guard lock(mutex_);
  if (answers_.empty()) return std::nullopt;
  Answer answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

void HeadlessModalRunner::QueueAnswer(int button, std::function<void(CDialogLogic&)> fill) {
  std::lock_guard lock(mutex_);
  answers_.push_back({button, std::move(fill)});
}

std::size_t HeadlessModalRunner::GetPendingCount() const {
  std::lock_guard lock(mutex_);
  return answers_.size();
}

void HeadlessModalRunner::Clear() {
  std::lock_guard lock(mutex_);
  answers_.clear();
  shown_.clear();
}

std::vector<UINT> HeadlessModalRunner::GetShownDialogs() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

HeadlessModalRunner& GetHeadlessModalRunner() {
  static HeadlessModalRunner runner;
  return runner;
}

}  // namespace pelmaris::core

int RunModal(CDialogLogic& logic) {
  if (auto runner = pelmaris::core::FindRunner(logic)) return runner(logic);
  return pelmaris::core::GetHeadlessModalRunner().Run(logic);
}
