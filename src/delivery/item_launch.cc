// Launching an item: the parameters prompt, the choice of targets in turn or by load levelling,
// and the report of each target that fails to start.
#include <algorithm>
#include <random>
#include <vector>

#include "delivery/parameters_dialog.h"
#include "tavobj/host_signal.h"
#include "tavobj/item_obj.h"
#include "tavobj/platform/host_ui.h"
#include "tavobj/target_obj.h"

namespace {

// The message of a launch that started nothing (11002).
constexpr UINT kUnableToLaunchMessage = 11002;

void ShowUnableToLaunch() { AfxMessageBox(CStringExt(kUnableToLaunchMessage, nullptr), MB_OK, 0); }

// A uniform draw from 0 to `count` - 1 (`count` > 0). The generator is seeded once per thread
// from the system's random source, so draws neither repeat between launches nor wait on a clock.
size_t Draw(size_t count) {
  thread_local std::mt19937 generator{std::random_device{}()};
  return std::uniform_int_distribution<size_t>(0, count - 1)(generator);
}

}  // namespace

long CItemObj::OnOpen(CWnd* parent) {
  CWaitCursor wait;
  if (m_Targets.IsEmpty()) {
    ShowUnableToLaunch();
    return 2;
  }
  CString parameters = m_Arguments;
  if (m_PromptForArgs) {
    delivery::CParametersDialog dialog(parent, parameters);
    const int result = dialog.DoModal();
    if (result != IDOK) return result;
    parameters = dialog.m_Parameters;
  }
  std::vector<WORD> tried;
  int last = static_cast<int>(m_LastRunTarget);
  int current = last - 1;
  while (CTargetObj* target = GetRunTarget(tried, current, last)) {
    CPathSpec program(target->GetName());
    if (program.Execute(parameters, m_StartupFolder, static_cast<int>(m_ShowMode), m_Meter)) {
      m_LastRunTarget = static_cast<DWORD>(current + 1);
      return 1;
    }
    SendZelAlert(kAlertLaunchFailed, program);
  }
  ShowUnableToLaunch();
  return 2;
}

CTargetObj* CItemObj::GetRunTarget(std::vector<WORD>& tried, int& current, int& last) {
  if (current >= GetNextOrdinal(&m_Targets)) current = -1;
  // The ordinals of the targets not tried yet in this launch, ascending, each once. Ordinals that
  // no target has are never chosen, and a draw never names a tried one, so every call ends.
  std::vector<bool> taken(0x10000, false);
  for (WORD ordinal : tried) taken[ordinal] = true;
  std::vector<int> free;
  for (POSITION position = m_Targets.GetHeadPosition(); position;) {
    const WORD ordinal = static_cast<CTargetObj*>(m_Targets.GetNext(position))->GetOrdinal();
    if (taken[ordinal]) continue;
    taken[ordinal] = true;
    free.push_back(ordinal);
  }
  if (static_cast<size_t>(m_Targets.GetCount()) <= tried.size() || free.empty()) return nullptr;
  std::sort(free.begin(), free.end());
  size_t chosen = 0;
  if (m_LoadLeveling) {
    // At random; the target that started last time is left out while another remains.
    const auto avoided = std::find(free.begin(), free.end(), last - 1);
    if (free.size() > 1 && avoided != free.end()) {
      chosen = Draw(free.size() - 1);
      if (chosen >= static_cast<size_t>(avoided - free.begin())) ++chosen;
    } else {
      chosen = Draw(free.size());
    }
  } else {
    // In turn: the first free ordinal after the current one, wrapping to the lowest.
    chosen = static_cast<size_t>(std::upper_bound(free.begin(), free.end(), current) - free.begin());
    if (chosen == free.size()) chosen = 0;
  }
  current = free[chosen];
  return ValidTgtOrdinal(tried, current);
}

CTargetObj* CItemObj::ValidTgtOrdinal(std::vector<WORD>& tried, int ordinal) {
  if (ordinal < 0 || ordinal > 0xFFFF) return nullptr;
  if (std::find(tried.begin(), tried.end(), static_cast<WORD>(ordinal)) != tried.end()) return nullptr;
  for (POSITION position = m_Targets.GetHeadPosition(); position;) {
    auto* target = static_cast<CTargetObj*>(m_Targets.GetNext(position));
    if (target->GetOrdinal() != ordinal) continue;
    tried.push_back(static_cast<WORD>(ordinal));
    return target;
  }
  return nullptr;
}
