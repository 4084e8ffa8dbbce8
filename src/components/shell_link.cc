// The shell-link object: one component that answers IShellLinkA and IPersistFile over the fields
// of a loaded shortcut (.lnk) or program information file (.pif).
#include "components/shell_link.h"

#include <cstring>
#include <string>

#include "components/interface_texts.h"
#include "components/pif_file.h"
#include "components/shell_link_file.h"
#include "platform/code_page.h"
#include "platform/component_runtime.h"
#include "platform/file_system.h"
#include "platform/path_map.h"
#include "tavobj/platform/shell_link.h"

namespace components {
namespace {

// A shortcut is a few kilobytes; anything much larger is not one.
constexpr std::size_t kMaxLinkFileSize = 1 << 20;

bool EndsWithNoCase(const std::string& text, const char* suffix) {
  const std::size_t length = std::strlen(suffix);
  if (text.size() < length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    char a = text[text.size() - length + i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (a != suffix[i]) return false;
  }
  return true;
}

FILETIME ToFileTime(std::uint64_t value) {
  return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

class ShellLink final : public IShellLinkA, public IPersistFile {
 public:
  // IUnknown, answered the same through both interfaces.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IShellLinkA) {
      *object = static_cast<IShellLinkA*>(this);
    } else if (iid == IID_IPersistFile || iid == IID_IPersist) {
      *object = static_cast<IPersistFile*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return references_.AddRef(); }
  ULONG Release() override {
    ULONG left = references_.Release();
    if (left == 0) delete this;
    return left;
  }

  // IShellLinkA
  HRESULT GetPath(char* file, int size, WIN32_FIND_DATAA* find_data, DWORD flags) override {
    if (file == nullptr || size < 1) return E_INVALIDARG;
    std::string target = is_pif_ ? pif_.program
                                 : link_.TargetPath((flags & SLGP_UNCPRIORITY) != 0, (flags & SLGP_RAWPATH) != 0);
    if (find_data != nullptr) FillFindData(target, find_data);
    CopyText(target, file, size);
    return target.empty() ? S_FALSE : S_OK;
  }
  HRESULT GetDescription(char* name, int size) override {
    return CopyText(is_pif_ ? pif_.title : link_.name, name, size);
  }
  HRESULT GetWorkingDirectory(char* folder, int size) override {
    return CopyText(is_pif_ ? pif_.working_dir : link_.working_dir, folder, size);
  }
  HRESULT GetArguments(char* arguments, int size) override {
    return CopyText(is_pif_ ? pif_.parameters : link_.arguments, arguments, size);
  }
  HRESULT GetHotkey(WORD* hot_key) override {
    if (hot_key == nullptr) return E_INVALIDARG;
    *hot_key = is_pif_ ? 0 : link_.hot_key;
    return S_OK;
  }
  HRESULT GetShowCmd(int* show_command) override {
    if (show_command == nullptr) return E_INVALIDARG;
    *show_command = is_pif_ ? 1 : static_cast<int>(link_.show_command);
    return S_OK;
  }
  HRESULT GetIconLocation(char* icon_path, int size, int* icon_index) override {
    if (icon_index == nullptr) return E_INVALIDARG;
    HRESULT result = CopyText(is_pif_ ? std::string() : link_.icon_location, icon_path, size);
    if (SUCCEEDED(result)) *icon_index = is_pif_ ? 0 : link_.icon_index;
    return result;
  }

  // IPersistFile
  HRESULT GetClassID(CLSID* class_id) override {
    if (class_id == nullptr) return E_POINTER;
    *class_id = CLSID_ShellLink;
    return S_OK;
  }
  HRESULT IsDirty() override { return S_FALSE; }

  HRESULT Load(LPCOLESTR file_name, DWORD mode) override {
    if (file_name == nullptr) return E_INVALIDARG;
    const std::string path = platform::WideToAnsi(file_name);
    std::string host_path, content;
    platform::FileSystem* files = platform::FileSystem::Default();
    if (!platform::ToHostPath(path.c_str(), &host_path) || !files->Exists(host_path)) return STG_E_FILENOTFOUND;
    if (!files->ReadFile(host_path, &content, kMaxLinkFileSize)) return STG_E_ACCESSDENIED;
    const util::ByteSpan bytes(content);
    // Program information files have no mark of their own: their extension tells them apart.
    if (EndsWithNoCase(path, ".pif")) {
      PifData pif;
      if (!ParsePif(bytes, &pif)) return E_FAIL;
      pif_ = std::move(pif);
      link_ = ShellLinkData();
      is_pif_ = true;
    } else {
      ShellLinkData link;
      if (!ParseShellLink(bytes, &link)) return E_FAIL;
      link_ = std::move(link);
      pif_ = PifData();
      is_pif_ = false;
    }
    current_file_ = file_name;
    return S_OK;
  }

  // This object reads links; writing them is not among its services.
  HRESULT Save(LPCOLESTR, BOOL) override { return E_NOTIMPL; }
  HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }

  HRESULT GetCurFile(LPOLESTR* file_name) override { return CopyCurrentFile(current_file_, u"*.lnk", file_name); }

 private:
  void FillFindData(const std::string& target, WIN32_FIND_DATAA* find_data) const {
    std::memset(find_data, 0, sizeof *find_data);
    if (!is_pif_) {
      find_data->dwFileAttributes = link_.file_attributes;
      find_data->ftCreationTime = ToFileTime(link_.creation_time);
      find_data->ftLastAccessTime = ToFileTime(link_.access_time);
      find_data->ftLastWriteTime = ToFileTime(link_.write_time);
      find_data->nFileSizeLow = link_.file_size;
    }
    const std::size_t slash = target.find_last_of('\\');
    CopyText(slash == std::string::npos ? target : target.substr(slash + 1), find_data->cFileName, MAX_PATH);
  }

  ~ShellLink() = default;  // through Release only

  platform::RefCount references_;
  bool is_pif_ = false;
  ShellLinkData link_;
  PifData pif_;
  std::u16string current_file_;

  friend class platform::StaticClassFactory<ShellLink>;
};

}  // namespace

HRESULT RegisterShellLinkClass() { return platform::RegisterStaticClassOnce<ShellLink>(CLSID_ShellLink); }

IClassFactory* ShellLinkClassFactory() { return &platform::StaticFactoryOf<ShellLink>(); }

}  // namespace components
