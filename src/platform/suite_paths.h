// Where the rest of the suite lives on this machine: its initialisation file and the folder of
// its metering program.
//
// Both come from the platform's settings file, <root>/platform.ini (platform/settings.h):
//   [Suite]
//   InitFile=D:\TAV\TAVSUITE.INI     the suite's initialisation file (section "Directories" holds
//                                    "LocalAgentsDir", the agents' folder on the boot drive)
//   MeteringDir=\\APPSRV\AGENTS      the folder that holds the metering program on the network
// Paths are in the desktop grammar or native. A missing file, section or key gives an empty text.
#ifndef TAVOBJ_PLATFORM_SUITE_PATHS_H_
#define TAVOBJ_PLATFORM_SUITE_PATHS_H_

#include <string>

namespace platform {

std::string SuiteInitializationFile();
std::string SuiteMeteringFolder();

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_SUITE_PATHS_H_
