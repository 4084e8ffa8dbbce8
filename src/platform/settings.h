// The one place that holds the platform layer's settings.
//
// Everything the layer keeps on disk lives below one root folder:
//   <root>/platform.ini   drive letters, shares and connected drives (see path_map.h), the
//                         temporary folder, the boot drive
//   <root>/<service>/     a folder per service (registry hives, the event log, ...)
// The root is, in order: what SetRoot() was last given; the environment variable TAVOBJ_ROOT;
// $HOME/.tavobj; /var/lib/tavobj. Tests call SetRoot() with a temporary folder to point the whole
// layer there.
#ifndef TAVOBJ_PLATFORM_SETTINGS_H_
#define TAVOBJ_PLATFORM_SETTINGS_H_

#include <string>

namespace platform {

class Settings {
 public:
  static std::string Root();
  // Points the layer at `root` (created when missing) and drops what was loaded from the old one.
  static void SetRoot(const std::string& root);
  // <root>/platform.ini
  static std::string ConfigFile();
  // <root>/<service>, created when missing. Empty when it cannot be created.
  static std::string ServiceFolder(const char* service);
  // Changes each time SetRoot() is called, so that services can drop state cached from an old root.
  static unsigned Generation();
};

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_SETTINGS_H_
