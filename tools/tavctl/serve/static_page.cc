#include "serve/static_page.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace tavctl::serve {
namespace {

struct FileSpec {
  const char* url_path;
  const char* file;
  const char* content_type;
};

constexpr FileSpec kFiles[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/console.css", "console.css", "text/css; charset=utf-8"},
    {"/console.js", "console.js", "text/javascript; charset=utf-8"},
};

// The folders that may hold the page, in the order they are tried.
std::vector<std::filesystem::path> PageFolders() {
  std::vector<std::filesystem::path> folders;
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) folders.push_back(self.parent_path() / TAVCTL_WWW_FROM_BIN);
  folders.push_back(TAVCTL_WWW_SOURCE_DIR);
  return folders;
}

bool ReadFile(const std::filesystem::path& path, std::string* body) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  *body = text.str();
  return static_cast<bool>(in) || in.eof();
}

}  // namespace

bool StaticPage::Load(std::string* error) {
  for (const std::filesystem::path& folder : PageFolders()) {
    std::map<std::string, PageFile> files;
    for (const FileSpec& spec : kFiles) {
      PageFile file{spec.content_type, ""};
      if (!ReadFile(folder / spec.file, &file.body)) break;
      files[spec.url_path] = std::move(file);
    }
    if (files.size() == std::size(kFiles)) {
      m_Files = std::move(files);
      return true;
    }
  }
  *error = "the console's page is not installed (looked in share/tavobj/www beside tavctl and in " +
           std::string(TAVCTL_WWW_SOURCE_DIR) + ")";
  return false;
}

const PageFile* StaticPage::Find(const std::string& url_path) const {
  const auto file = m_Files.find(url_path);
  return file == m_Files.end() ? nullptr : &file->second;
}

std::vector<std::string> StaticPage::Paths() const {
  std::vector<std::string> paths;
  for (const auto& file : m_Files) paths.push_back(file.first);
  return paths;
}

}  // namespace tavctl::serve
