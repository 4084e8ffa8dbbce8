// The sample policy enforcer object.
#include "components/sample_enforcer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/component_runtime.h"
#include "platform/file_system.h"
#include "platform/settings.h"
#include "tavobj/platform/policy_enforcer.h"
#include "tavobj/platform/registry.h"

namespace components {
namespace {

// The most bytes of a value that the enforcer looks through for its end.
constexpr DWORD kMaxValueBytes = 32768;

// The size of `value` of `type` up to and with its end, or 0 when the type does not tell it or the
// end is not within kMaxValueBytes.
DWORD ValueSize(const BYTE* value, DWORD type) {
  switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
      const void* end = std::memchr(value, 0, kMaxValueBytes);
      return end ? static_cast<DWORD>(static_cast<const BYTE*>(end) - value) + 1 : 0;
    }
    case REG_DWORD:
      return 4;
    case REG_MULTI_SZ:  // strings each with its zero, ended by an empty one
      for (DWORD at = 0; at < kMaxValueBytes; ++at) {
        if (value[at] == 0 && (at == 0 || value[at - 1] == 0)) return at + 1;
      }
      return 0;
    default:
      return 0;
  }
}

// Writes (state 0) or deletes the value "Policy <ordinal>" under root \ sub_key.
HRESULT Carry(DWORD ordinal, DWORD state, HKEY root, const char* sub_key, const BYTE* value, DWORD type,
              DWORD size) {
  HKEY key = nullptr;
  LONG result = RegCreateKeyEx(root, sub_key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                               nullptr);
  if (result != ERROR_SUCCESS) return HRESULT_FROM_WIN32(result);
  const std::string name = "Policy " + std::to_string(ordinal);
  if (state == 0) {
    result = RegSetValueEx(key, name.c_str(), 0, type, value, size);
  } else {
    result = RegDeleteValue(key, name.c_str());
    if (result == ERROR_FILE_NOT_FOUND) result = ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return HRESULT_FROM_WIN32(result);
}

// Appends one line to the journal, in one write so that lines of several processes never mix.
void Record(DWORD ordinal, DWORD state, HKEY root, const char* sub_key, DWORD type, DWORD size, HRESULT result) {
  char line[512];
  const int length =
      std::snprintf(line, sizeof line, "ordinal=%u state=%u root=%08X subkey=%.300s type=%u bytes=%u result=%08X\n",
                    static_cast<unsigned>(ordinal), static_cast<unsigned>(state),
                    static_cast<unsigned>(RegKeyToValue(root)), sub_key ? sub_key : "", static_cast<unsigned>(type),
                    static_cast<unsigned>(size), static_cast<unsigned>(result));
  const std::string journal = SampleEnforcerJournalPath();
  if (journal.empty()) return;
  const int fd = platform::FileSystem::Default()->OpenFile(journal, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const ssize_t ignored = ::write(fd, line, static_cast<size_t>(std::min(length, static_cast<int>(sizeof line) - 1)));
  (void)ignored;  // the journal is a record for people; the policy's result does not depend on it
  ::close(fd);
}

class SampleEnforcer final : public IPolicyEnforcer {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_IPolicyEnforcer) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<IPolicyEnforcer*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return references_.AddRef(); }
  ULONG Release() override {
    const ULONG left = references_.Release();
    if (left == 0) delete this;
    return left;
  }

  HRESULT Enforce(DWORD ordinal, DWORD state, HKEY root, const char* sub_key, const BYTE* value,
                  DWORD type) override {
    DWORD size = 0;
    HRESULT result = E_INVALIDARG;
    if (sub_key != nullptr && value != nullptr && (size = ValueSize(value, type)) != 0) {
      result = Carry(ordinal, state, root, sub_key, value, type, size);
    }
    Record(ordinal, state, root, sub_key, type, size, result);
    return result;
  }

 private:
  ~SampleEnforcer() = default;  // through Release only

  platform::RefCount references_;

  friend class platform::StaticClassFactory<SampleEnforcer>;
};

}  // namespace

HRESULT RegisterSampleEnforcerClass() {
  return platform::RegisterStaticClassOnce<SampleEnforcer>(CLSID_SampleEnforcer);
}

IClassFactory* SampleEnforcerClassFactory() { return &platform::StaticFactoryOf<SampleEnforcer>(); }

std::string SampleEnforcerJournalPath() {
  const std::string folder = platform::Settings::ServiceFolder("enforcer");
  return folder.empty() ? std::string() : folder + "/journal.log";
}

}  // namespace components
