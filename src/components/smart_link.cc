// The smart-link object: one component that answers ISmartLink, ISmartLinkRegistration and
// IPersistFile over one smart link held in memory.
#include "components/smart_link.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "components/interface_texts.h"
#include "components/smart_link_data.h"
#include "components/smart_link_file.h"
#include "components/smart_link_registry.h"
#include "platform/code_page.h"
#include "platform/component_runtime.h"
#include "platform/file_system.h"
#include "platform/path_map.h"
#include "tavobj/path.h"
#include "tavobj/platform/registry.h"
#include "tavobj/platform/smart_link.h"

namespace components {
namespace {

// Why a file could not be read: it is not there, too large, or not a regular file one may read.
HRESULT UnreadableFileResult(const std::string& host_path) {
  platform::FileSystem* files = platform::FileSystem::Default();
  if (!files->Exists(host_path)) return STG_E_FILENOTFOUND;
  const int fd = files->OpenRegularFile(host_path, kMaxSmartLinkFileSize);
  if (fd >= 0) ::close(fd);
  return fd == -EFBIG ? STG_E_DOCFILETOOLARGE : STG_E_ACCESSDENIED;
}

class SmartLink final : public ISmartLink, public ISmartLinkRegistration, public IPersistFile {
 public:
  // IUnknown, answered the same through every interface.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ISmartLink) {
      *object = static_cast<ISmartLink*>(this);
    } else if (iid == IID_ISmartLinkRegistration) {
      *object = static_cast<ISmartLinkRegistration*>(this);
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
    const ULONG left = references_.Release();
    if (left == 0) delete this;
    return left;
  }

  // ISmartLink
  HRESULT GetName(char* buffer, int capacity) override { return GetText(link_.name, buffer, capacity); }
  HRESULT SetName(const char* name) override { return SetText(&link_.name, name); }
  HRESULT GetDescription(char* buffer, int capacity) override { return GetText(link_.description, buffer, capacity); }
  HRESULT SetDescription(const char* description) override { return SetText(&link_.description, description); }
  HRESULT GetHelpText(char* buffer, int capacity) override { return GetText(link_.help_text, buffer, capacity); }
  HRESULT SetHelpText(const char* help_text) override { return SetText(&link_.help_text, help_text); }
  HRESULT GetWorkingDirectory(char* buffer, int capacity) override {
    return GetText(link_.working_directory, buffer, capacity);
  }
  HRESULT SetWorkingDirectory(const char* folder) override { return SetText(&link_.working_directory, folder); }
  HRESULT GetArguments(char* buffer, int capacity) override { return GetText(link_.arguments, buffer, capacity); }
  HRESULT SetArguments(const char* arguments) override { return SetText(&link_.arguments, arguments); }
  HRESULT GetFlags(DWORD* flags) override { return GetNumber(link_.flags, flags); }
  HRESULT SetFlags(DWORD flags) override { return SetNumber(&link_.flags, flags); }
  HRESULT GetHotKey(DWORD* hot_key) override { return GetNumber(link_.hot_key, hot_key); }
  HRESULT SetHotKey(DWORD hot_key) override { return SetNumber(&link_.hot_key, hot_key); }
  HRESULT GetShowCmd(DWORD* show_command) override { return GetNumber(link_.show_command, show_command); }
  HRESULT SetShowCmd(DWORD show_command) override { return SetNumber(&link_.show_command, show_command); }
  HRESULT GetIconLocation(char* buffer, int capacity, int* icon_index) override {
    if (icon_index == nullptr) return E_INVALIDARG;
    const HRESULT result = GetText(link_.icon_path, buffer, capacity);
    if (SUCCEEDED(result)) *icon_index = link_.icon_index;
    return result;
  }
  HRESULT SetIconLocation(const char* icon_path, int icon_index) override {
    const HRESULT result = SetText(&link_.icon_path, icon_path);
    if (SUCCEEDED(result)) link_.icon_index = icon_index;
    return result;
  }
  HRESULT GetOwner(DWORD* owner) override { return GetNumber(owner_, owner); }
  HRESULT SetOwner(DWORD owner) override { return SetNumber(&owner_, owner); }

  HRESULT RemoveTarget(DWORD index) override {
    if (!holds_link_ || index >= link_.targets.size()) return holds_link_ ? E_INVALIDARG : E_UNEXPECTED;
    link_.targets.erase(link_.targets.begin() + index);
    dirty_ = true;
    return S_OK;
  }
  HRESULT AddTarget(const char* command_line) override {
    if (command_line == nullptr || !IsStorableText(command_line)) return E_INVALIDARG;
    if (link_.targets.size() >= kSmartLinkMaxTargets) return E_OUTOFMEMORY;
    SmartLinkTarget target;
    if (!NextTargetOrdinal(link_, &target.ordinal)) return E_FAIL;
    target.command_line = command_line;
    link_.targets.push_back(std::move(target));
    Changed();
    return S_OK;
  }
  HRESULT SetTargetOrdinal(DWORD index, DWORD ordinal) override {
    if (index >= link_.targets.size() || ordinal > kMaxTargetOrdinal) return E_INVALIDARG;
    link_.targets[index].ordinal = static_cast<std::uint16_t>(ordinal);
    Changed();
    return S_OK;
  }
  HRESULT GetTargetOrdinal(DWORD index, DWORD* ordinal) override {
    if (ordinal == nullptr) return E_INVALIDARG;
    if (!holds_link_) return E_UNEXPECTED;
    if (index >= link_.targets.size()) return E_INVALIDARG;
    *ordinal = link_.targets[index].ordinal;
    return S_OK;
  }
  HRESULT GetTarget(DWORD index, char* buffer, int capacity) override {
    if (!holds_link_) return GetText(std::string(), buffer, capacity);
    if (index >= link_.targets.size()) return E_INVALIDARG;
    return GetText(link_.targets[index].command_line, buffer, capacity);
  }
  HRESULT GetTargetCount(DWORD* count) override {
    return GetNumber(static_cast<DWORD>(link_.targets.size()), count);
  }
  HRESULT SetTarget(DWORD index, const char* command_line) override {
    if (index >= link_.targets.size()) return E_INVALIDARG;
    return SetText(&link_.targets[index].command_line, command_line);
  }
  HRESULT ClearTargets() override {
    link_.targets.clear();
    Changed();
    return S_OK;
  }

  // ISmartLinkRegistration
  HRESULT GetString(DWORD index, char* buffer, int capacity) override {
    std::string* text = StringAt(index);
    return text ? GetText(*text, buffer, capacity) : E_INVALIDARG;
  }
  HRESULT SetString(const char* text, DWORD index) override {
    std::string* field = StringAt(index);
    return field ? SetText(field, text) : E_INVALIDARG;
  }
  HRESULT Read(HKEY root, const char* link_key) override {
    if (link_key == nullptr) return E_INVALIDARG;
    SmartLinkData read;
    const LONG result = ReadSmartLinkKey(root, link_key, &read);
    if (result != ERROR_SUCCESS) {
      Reset();
      return result == ERROR_BADDB ? E_FAIL : HRESULT_FROM_WIN32(result);
    }
    link_ = std::move(read);
    holds_link_ = true;
    dirty_ = false;
    return S_OK;
  }
  HRESULT IsRegistered(HKEY root, const char* key) override {
    std::string link_key;
    const HRESULT valid = LinkKey(key, &link_key);
    if (FAILED(valid)) return valid;
    HKEY opened = nullptr;
    if (RegOpenKeyEx(root, link_key.c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return S_FALSE;
    RegCloseKey(opened);
    return S_OK;
  }
  HRESULT Unregister(HKEY root, const char* key) override {
    std::string link_key;
    const HRESULT valid = LinkKey(key, &link_key);
    if (FAILED(valid)) return valid;
    const LONG result = RegDeleteKey(root, link_key.c_str());
    if (result == ERROR_FILE_NOT_FOUND) return S_FALSE;
    return HRESULT_FROM_WIN32(result);
  }
  HRESULT Register(HKEY root, const char* key) override {
    if (!holds_link_) return E_UNEXPECTED;
    std::string link_key;
    const HRESULT valid = LinkKey(key, &link_key);
    if (FAILED(valid)) return valid;
    return HRESULT_FROM_WIN32(WriteSmartLinkKey(root, link_key, link_));
  }

  // IPersistFile
  HRESULT GetClassID(CLSID* class_id) override {
    if (class_id == nullptr) return E_POINTER;
    *class_id = CLSID_SmartLink;
    return S_OK;
  }
  HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }

  HRESULT Load(LPCOLESTR file_name, DWORD mode) override {
    if (file_name == nullptr) return E_INVALIDARG;
    Reset();
    std::string host_path, content;
    if (!platform::ToHostPath(platform::WideToAnsi(file_name).c_str(), &host_path)) return STG_E_FILENOTFOUND;
    if (!platform::FileSystem::Default()->ReadFile(host_path, &content, kMaxSmartLinkFileSize)) {
      return UnreadableFileResult(host_path);
    }
    SmartLinkData read;
    SmartLinkFault fault;
    if (!ParseSmartLinkFile(content, &read, &fault)) return fault.result;
    link_ = std::move(read);
    holds_link_ = true;
    current_file_ = file_name;
    return S_OK;
  }

  HRESULT Save(LPCOLESTR file_name, BOOL remember) override {
    if (file_name == nullptr && current_file_.empty()) return E_INVALIDARG;
    if (!holds_link_) return E_UNEXPECTED;
    const std::u16string target = file_name ? std::u16string(file_name) : current_file_;
    const CPathSpec path(platform::WideToAnsi(target).c_str());
    std::string host_path, text, reason;
    if (!platform::ToHostPath(path, &host_path)) return STG_E_FILENOTFOUND;
    if (!FormatSmartLinkFile(link_, path.GetFileName().str(), &text, &reason)) {
      return link_.targets.empty() ? E_UNEXPECTED : E_INVALIDARG;
    }
    if (!platform::FileSystem::Default()->WriteFileAtomically(host_path, text)) return STG_E_WRITEFAULT;
    if (remember || file_name == nullptr) {
      current_file_ = target;
      dirty_ = false;
    }
    return S_OK;
  }
  HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }

  HRESULT GetCurFile(LPOLESTR* file_name) override { return CopyCurrentFile(current_file_, u"*.qsl", file_name); }

 private:
  ~SmartLink() = default;  // through Release only

  // Until something is set or read, there is no link to answer for.
  HRESULT GetText(const std::string& text, char* buffer, int capacity) const {
    if (buffer == nullptr || capacity < 1) return E_INVALIDARG;
    return holds_link_ ? CopyText(text, buffer, capacity) : E_UNEXPECTED;
  }
  HRESULT GetNumber(DWORD number, DWORD* out) const {
    if (out == nullptr) return E_INVALIDARG;
    if (!holds_link_) return E_UNEXPECTED;
    *out = number;
    return S_OK;
  }
  HRESULT SetText(std::string* field, const char* text) {
    if (text == nullptr || !IsStorableText(text)) return E_INVALIDARG;
    *field = text;
    Changed();
    return S_OK;
  }
  HRESULT SetNumber(DWORD* field, DWORD number) {
    *field = number;
    Changed();
    return S_OK;
  }
  void Changed() {
    holds_link_ = true;
    dirty_ = true;
  }
  void Reset() {
    link_ = SmartLinkData();
    holds_link_ = false;
    dirty_ = false;
    current_file_.clear();
  }

  // String 0 of the registration interface is the name, 1 the description.
  std::string* StringAt(DWORD index) {
    if (index == 0) return &link_.name;
    if (index == 1) return &link_.description;
    return nullptr;
  }
  // The key of this link below `key`: `key`\<name>.
  HRESULT LinkKey(const char* key, std::string* link_key) const {
    if (key == nullptr || link_.name.empty() || link_.name.find('\\') != std::string::npos) return E_INVALIDARG;
    *link_key = std::string(key) + "\\" + link_.name;
    return S_OK;
  }

  platform::RefCount references_;
  SmartLinkData link_;
  DWORD owner_ = 0;
  bool holds_link_ = false;
  bool dirty_ = false;
  std::u16string current_file_;

  friend class platform::StaticClassFactory<SmartLink>;
};

}  // namespace

HRESULT RegisterSmartLinkClass() { return platform::RegisterStaticClassOnce<SmartLink>(CLSID_SmartLink); }

IClassFactory* SmartLinkClassFactory() { return &platform::StaticFactoryOf<SmartLink>(); }

const char* SmartLinkResultText(HRESULT result) {
  switch (result) {
    case S_OK: return "done";
    case S_FALSE: return "nothing to do";
    case STG_E_FILENOTFOUND: return "no such file";
    case STG_E_ACCESSDENIED: return "the file cannot be read (not a regular file, or no permission)";
    case STG_E_DOCFILETOOLARGE: return "the file is too large to be a smart link";
    case STG_E_INVALIDHEADER: return "not a smart link";
    case STG_E_DOCFILECORRUPT: return "a damaged smart link";
    case STG_E_WRITEFAULT: return "the file cannot be written";
    case E_UNEXPECTED: return "the object holds no link, or one without a target";
    case E_INVALIDARG: return "an argument is not valid";
    case E_OUTOFMEMORY: return "too many targets";
    case E_FAIL: return "the registry key holds no valid link";
    default: return "failed";
  }
}

}  // namespace components
