// TextMeasure: what the library asks of a host window to fit a text into it.
//
// A window that shows texts answers two questions: how wide its client area is, and how wide a
// text is when drawn in its device context with its font (both in pixels). Window classes of a
// host implement this; FixedPitchMeasure serves headless hosts and tests.
#ifndef TAVOBJ_PLATFORM_TEXT_MEASURE_H_
#define TAVOBJ_PLATFORM_TEXT_MEASURE_H_

#include <cstring>

class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  virtual int GetClientWidth() const = 0;
  // `text` is never null.
  virtual int GetTextWidth(const char* text) const = 0;
};

// A client area of a given width and a font whose characters are all equally wide (bytes count
// as characters).
class FixedPitchMeasure : public TextMeasure {
 public:
  FixedPitchMeasure(int client_width, int char_width) : client_width_(client_width), char_width_(char_width) {}
  int GetClientWidth() const override { return client_width_; }
  int GetTextWidth(const char* text) const override { return static_cast<int>(std::strlen(text)) * char_width_; }

 private:
  int client_width_;
  int char_width_;
};

#endif  // TAVOBJ_PLATFORM_TEXT_MEASURE_H_
