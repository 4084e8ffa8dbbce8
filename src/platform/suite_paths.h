// Where the rest of the suite lives on this machine: its initialisation file, the folder of its
// metering program, and the desktop configuration store that its tools open by default.
//
// All come from the platform's settings file, <root>/platform.ini (platform/settings.h):
//   [Suite]
//   InitFile=D:\TAV\TAVSUITE.INI     the suite's initialisation file (section "Directories" holds
//                                    "LocalAgentsDir", the agents' folder on the boot drive)
//   MeteringDir=\\APPSRV\AGENTS      the folder that holds the metering program on the network
//   Store=D:\TAV\DESKTOPS.TAV        the store (a file or a postgresql:// URI) that tools such as
//                                    tavctl open when they are not given one
// Paths are in the desktop grammar or native. A missing file, section or key gives an empty text.
#ifndef TAVOBJ_PLATFORM_SUITE_PATHS_H_
#define TAVOBJ_PLATFORM_SUITE_PATHS_H_

#include <string>

namespace platform {

std::string SuiteInitializationFile();
std::string SuiteMeteringFolder();
std::string SuiteStore();

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_SUITE_PATHS_H_
