// The access token of the web console: every API request must carry it. It is made at random when
// the server starts, or read from a file that only its owner can read, and compared in constant
// time so that response times tell nothing about how much of a guess was right.
#ifndef TAVCTL_SERVE_ACCESS_TOKEN_H_
#define TAVCTL_SERVE_ACCESS_TOKEN_H_

#include <string>

namespace tavctl::serve {

// Tokens shorter than this are refused: a guess must stay out of reach.
constexpr size_t kMinTokenLength = 16;

// 32 random bytes from the kernel, as 64 lower-case hexadecimal digits. False (with *error) when
// the kernel gives none.
bool MakeAccessToken(std::string* token, std::string* error);

// The token held in `path` (surrounding blanks and line ends dropped). Refused, with *error, when
// the file is not a regular file owned by the user running the server, when its group or other
// users may read or write it, or when the token is shorter than kMinTokenLength or holds anything
// other than printable ASCII.
bool ReadAccessToken(const std::string& path, std::string* token, std::string* error);

// Whether `given` equals `expected`, in a time that depends only on their lengths.
bool TokensMatch(const std::string& expected, const std::string& given);

}  // namespace tavctl::serve

#endif  // TAVCTL_SERVE_ACCESS_TOKEN_H_
