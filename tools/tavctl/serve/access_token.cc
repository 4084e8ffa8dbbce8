#include "serve/access_token.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavctl::serve {

bool MakeAccessToken(std::string* token, std::string* error) {
  unsigned char bytes[32];
  size_t filled = 0;
  while (filled < sizeof bytes) {
    const ssize_t got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      *error = std::string("no random bytes for the access token: ") + std::strerror(errno);
      return false;
    }
    filled += static_cast<size_t>(got);
  }
  static const char kDigits[] = "0123456789abcdef";
  token->clear();
  for (unsigned char byte : bytes) {
    token->push_back(kDigits[byte >> 4]);
    token->push_back(kDigits[byte & 15]);
  }
  return true;
}

bool ReadAccessToken(const std::string& path, std::string* token, std::string* error) {
  // O_NOFOLLOW and O_NONBLOCK: a link or a FIFO in place of the file is refused, never followed
  // or waited on; the checks below are made on the file actually opened.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot open the token file " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat info;
  std::string text;
  bool ok = ::fstat(fd, &info) == 0;
  if (!ok) {
    *error = "cannot look at the token file " + path + ": " + std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    *error = "the token file " + path + " is not a regular file";
    ok = false;
  } else if (info.st_uid != ::geteuid()) {
    *error = "the token file " + path + " belongs to another user";
    ok = false;
  } else if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    *error = "the token file " + path + " may be read or written by other users (chmod 600 it)";
    ok = false;
  } else {
    char buffer[512];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < 4096) text.append(buffer, got);
    if (got < 0) {
      *error = "cannot read the token file " + path + ": " + std::strerror(errno);
      ok = false;
    }
  }
  ::close(fd);
  if (!ok) return false;
  const size_t begin = text.find_first_not_of(" \t\r\n");
  const size_t end = text.find_last_not_of(" \t\r\n");
  text = begin == std::string::npos ? "" : text.substr(begin, end - begin + 1);
  for (char c : text) {
    if (c < 0x21 || c > 0x7E) {
      *error = "the token in " + path + " holds a character other than printable ASCII";
      return false;
    }
  }
  if (text.size() < kMinTokenLength) {
    *error = "the token in " + path + " is shorter than " + std::to_string(kMinTokenLength) + " characters";
    return false;
  }
  *token = text;
  return true;
}

bool TokensMatch(const std::string& expected, const std::string& given) {
  unsigned char difference = expected.size() == given.size() ? 0 : 1;
  // Walk the expected token whatever the given length, so that the time tells nothing about it.
  for (size_t n = 0; n < expected.size(); ++n) {
    const unsigned char other = n < given.size() ? static_cast<unsigned char>(given[n]) : 0;
    difference |= static_cast<unsigned char>(expected[n]) ^ other;
  }
  return difference == 0;
}

}  // namespace tavctl::serve
