// Prints what the library makes of a path: its parts, classification and converted forms.
#ifndef TAVCTL_PATH_REPORT_H_
#define TAVCTL_PATH_REPORT_H_

namespace tavctl {

void PrintPathReport(const char* path);

}  // namespace tavctl

#endif  // TAVCTL_PATH_REPORT_H_
