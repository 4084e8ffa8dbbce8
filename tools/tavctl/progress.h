// The progress of a long walk (a delivery or an export of thousands of items) on standard error,
// for a person who watches a terminal: one line rewritten in place, "exporting Sales: 1200 of
// 5000 items". When standard error is not a terminal (a script, a log, a pipe) nothing is written,
// so that only the command's own output and errors are seen there.
#ifndef TAVCTL_PROGRESS_H_
#define TAVCTL_PROGRESS_H_

#include <chrono>
#include <cstddef>
#include <string>

namespace tavctl {

class Progress {
 public:
  // `what` comes before the count ("exporting Sales"); `unit` after it ("items"). `total` 0: not
  // known beforehand, and the line shows the count alone.
  Progress(std::string what, size_t total, std::string unit);
  // Clears the line.
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // `done` of the total are through; the line is redrawn at most ten times a second.
  void Show(size_t done);
  void Step() { Show(done_ + 1); }

  // Whether progress is shown at all: standard error is a terminal.
  bool shown() const { return shown_; }

 private:
  void Draw();

  std::string what_;
  std::string unit_;
  size_t total_;
  size_t done_ = 0;
  bool shown_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_draw_;
};

}  // namespace tavctl

#endif  // TAVCTL_PROGRESS_H_
