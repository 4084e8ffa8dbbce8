// Files that are not regular files, for the tests of readers of outside files, and a deadline that
// ends a test which blocks instead of answering.
//
// A reader handed a FIFO, a socket or a device under a program's or document's name must answer at
// once with its failure result; a FIFO that nobody writes would otherwise hold it for good.
#ifndef TAVOBJ_TESTS_SUPPORT_SPECIAL_FILES_H_
#define TAVOBJ_TESTS_SUPPORT_SPECIAL_FILES_H_

#include <string>

namespace test {

enum class SpecialFile {
  kFifo,           // a named pipe that nobody writes
  kSocket,         // a Unix-domain socket's file (its socket closed)
  kLinkToDevZero,  // a symbolic link to /dev/zero, an endless device
};
constexpr SpecialFile kSpecialFiles[] = {SpecialFile::kFifo, SpecialFile::kSocket, SpecialFile::kLinkToDevZero};

// A name for the kind, usable as a file name: "fifo", "socket", "link-to-dev-zero".
const char* SpecialFileName(SpecialFile kind);

// Makes a special file of `kind` at `path`; false (with the reason on stderr) when it cannot.
bool MakeSpecialFile(SpecialFile kind, const std::string& path);

// While alive, ends the process (exit status 124) with "<what> did not return within N s" on
// stderr once `seconds` have passed. One at a time per process.
class Deadline {
 public:
  Deadline(unsigned seconds, const std::string& what);
  ~Deadline();
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
};

}  // namespace test

#endif  // TAVOBJ_TESTS_SUPPORT_SPECIAL_FILES_H_
