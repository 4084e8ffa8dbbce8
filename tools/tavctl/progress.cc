#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace tavctl {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

}  // namespace

// Whether standard error is a terminal is asked of the terminal driver directly: the platform
// layer has no service for the console, and only this tool asks.
Progress::Progress(std::string what, size_t total, std::string unit)
    : what_(std::move(what)), unit_(std::move(unit)), total_(total), shown_(::isatty(STDERR_FILENO) == 1) {}

Progress::~Progress() {
  if (drawn_) std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
}

void Progress::Show(size_t done) {
  done_ = done;
  if (!shown_) return;
  const auto now = std::chrono::steady_clock::now();
  if (drawn_ && now - last_draw_ < kRedrawInterval && done_ != total_) return;
  last_draw_ = now;
  Draw();
}

void Progress::Draw() {
  if (total_) {
    std::fprintf(stderr, "\r\033[K%s: %zu of %zu %s", what_.c_str(), done_, total_, unit_.c_str());
  } else {
    std::fprintf(stderr, "\r\033[K%s: %zu %s", what_.c_str(), done_, unit_.c_str());
  }
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace tavctl
