// The local date and time of day, as the desktop platform's clock gives them.
#ifndef TAVOBJ_PLATFORM_LOCAL_TIME_H_
#define TAVOBJ_PLATFORM_LOCAL_TIME_H_

namespace platform {

struct LocalTime {
  int year;    // four digits
  int month;   // 1 to 12
  int day;     // 1 to 31
  int hour;    // 0 to 23
  int minute;  // 0 to 59
  int second;  // 0 to 60 (a leap second)
};

// The current local time (the time zone of the process's environment); false when the clock or
// the time zone cannot give it.
bool CurrentLocalTime(LocalTime* now);

}  // namespace platform

#endif  // TAVOBJ_PLATFORM_LOCAL_TIME_H_
