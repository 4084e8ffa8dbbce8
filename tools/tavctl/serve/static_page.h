// The console's page: a fixed set of files (HTML, CSS, JavaScript) shipped with the project and
// installed with tavctl. They are read once at start; a request names one of them by its fixed
// URL path, so no path from a request ever reaches the file system.
#ifndef TAVCTL_SERVE_STATIC_PAGE_H_
#define TAVCTL_SERVE_STATIC_PAGE_H_

#include <map>
#include <string>
#include <vector>

namespace tavctl::serve {

struct PageFile {
  std::string content_type;
  std::string body;
};

class StaticPage {
 public:
  // Reads the page's files from the first folder that holds them: the one installed with tavctl
  // (<prefix>/share/tavobj/www for <prefix>/bin/tavctl), else the project's source folder this
  // tavctl was built from. False (and *error) when neither holds them all.
  bool Load(std::string* error);

  // The file served at `url_path` ("/" is the page itself), or null.
  const PageFile* Find(const std::string& url_path) const;
  // The URL paths of the files, for the routes.
  std::vector<std::string> Paths() const;

 private:
  std::map<std::string, PageFile> m_Files;  // by URL path
};

}  // namespace tavctl::serve

#endif  // TAVCTL_SERVE_STATIC_PAGE_H_
