// System parameters of the desktop session.
//
// This platform has no system settings of its own to change. A parameter change is kept where a
// user's desktop settings live: the value named by the action's decimal number, of type REG_DWORD
// and holding `param`, under HKEY_CURRENT_USER\Control Panel\System Parameters. With
// kSpifSendChange in `update`, WM_SETTINGCHANGE (wparam = action) then goes to every broadcast
// receiver (tavobj/platform/broadcast.h), so that hosts can apply it. The data pointer's meaning
// depends on the action, which the platform does not know: it is not read.
#ifndef TAVOBJ_PLATFORM_SYSTEM_PARAMETERS_H_
#define TAVOBJ_PLATFORM_SYSTEM_PARAMETERS_H_

#include "tavobj/platform/types.h"

namespace platform {

constexpr UINT kSpifSendChange = 0x0002;
constexpr const char kSystemParametersKey[] = "Control Panel\\System Parameters";

// TRUE when the parameter was recorded; FALSE otherwise (the registry's result code is lost, as
// with the desktop platform's call).
BOOL SystemParametersInfo(UINT action, UINT param, void* data, UINT update);

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_SYSTEM_PARAMETERS_H_
