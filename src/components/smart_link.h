// The smart-link component: registers the smart-link object (tavobj/platform/smart_link.h) with the
// component runtime of this process.
//
// A smart link holds a program item's name, description, help text, working folder, arguments,
// flags, hot key, show command, icon location and targets (each a command line with its ordinal).
// Texts hold at most 259 characters of UTF-8 without control characters other than tab, line feed
// and carriage return.
//
// The smart-link file (".qsl" shared, ".qpl" personal) is a freedesktop Desktop Entry file, so that
// a Linux desktop shows and starts the delivered item, while the link reads every field back:
//
//   [Desktop Entry]
//   Type=Application
//   Version=1.0
//   Name=<name>                               the link's name; the file's name when it has none
//   Comment=<description>                     only when there is one
//   Exec=<program> <argument>...              the desktop's command (written, never read back):
//                                             the host path of the target with the lowest ordinal
//                                             and the arguments split by the desktop platform's
//                                             rules, each quoted as the Exec key requires, '%'
//                                             doubled
//   Path=<host folder>                        the working folder, when it has a host path
//   Icon=<host path>                          the icon path, when there is one (a text that is no
//                                             path, such as an icon name, as it is)
//   Terminal=false
//   X-Tav-Format=1                            marks the link; a larger number is refused
//   X-Tav-WorkingDirectory=<text>             the working folder as the link holds it, when Path
//                                             does not say the same
//   X-Tav-IconPath=<text>                     the icon path as the link holds it, when Icon does
//                                             not say the same
//   X-Tav-IconIndex=<n>                       signed
//   X-Tav-HelpText=<text>
//   X-Tav-Arguments=<text>                    the argument text as the link holds it
//   X-Tav-Flags=<n>                           the flags word (kSmartLinkMetered, ...)
//   X-Tav-HotKey=<n>
//   X-Tav-ShowCommand=<n>
//   X-Tav-TargetCount=<n>                     at most kSmartLinkMaxTargets
//   X-Tav-Target-<i>=<command line>           for i from 0 to the count - 1, in the order added
//   X-Tav-Target-<i>-Ordinal=<n>              0 to 0xFFFE
//
// Numbers are decimal. Texts use the format's escapes (\\ \n \t \r, and \s for a space at either
// end). The reader reads the [Desktop Entry] group, which must be the first; it passes over
// comments, translated keys and other groups, and refuses a repeated key, an unknown escape, a
// number out of range, a missing or extra target key, a file over 1 MiB, a line over 16 KiB and
// more than 4096 keys (components/smart_link_file.h).
//
// A registered link is the key <key given to Register>\<name>, whose values are the fields:
//   Name, Description, HelpText, WorkingDirectory, Arguments, IconPath      REG_SZ
//   IconIndex, Flags, HotKey, ShowCommand, TargetCount                      REG_DWORD
//   Target-<i>                                                              REG_SZ
//   Target-<i>-Ordinal                                                      REG_DWORD
// Registering again replaces every value of the key.
//
// The owner (SetOwner) is kept in memory only.
#ifndef TAVOBJ_COMPONENTS_SMART_LINK_H_
#define TAVOBJ_COMPONENTS_SMART_LINK_H_

#include "tavobj/platform/component.h"

namespace components {

// Makes CLSID_SmartLink creatable in this process. The first call registers the class for the
// life of the process; later calls do nothing. Returns S_OK, or the runtime's failure.
HRESULT RegisterSmartLinkClass();

// The class factory of CLSID_SmartLink; it lives as long as the process.
IClassFactory* SmartLinkClassFactory();

// A short English text for a result of the smart-link object (STG_E_FILENOTFOUND, ...).
const char* SmartLinkResultText(HRESULT result);

}  // namespace components

#endif  // TAVOBJ_COMPONENTS_SMART_LINK_H_
