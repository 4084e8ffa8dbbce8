// The component runtime: component objects reached through interfaces, as the desktop platform
// has them.
//
// A component object answers interfaces named by GUIDs (QueryInterface), counts its references
// (AddRef, Release; it deletes itself at 0) and is made by a class factory that a component has
// registered in this process under its class id (CoRegisterClassObject). A thread calls
// CoInitialize before it creates objects (CoCreateInstance answers CO_E_NOTINITIALIZED otherwise)
// and CoUninitialize once for every successful CoInitialize. A class without a factory registered
// in the process is served by the in-process server (a shared object) that the registry names for
// it, when that file is safe to load (src/platform/inproc_server.h); there is no out-of-process
// activation.
//
// The layout of the interfaces (the order of their virtual operations) is the platform's, so a
// slot number given for an interface is the place of its operation here.
#ifndef TAVOBJ_PLATFORM_COMPONENT_H_
#define TAVOBJ_PLATFORM_COMPONENT_H_

#include <cstddef>

#include "tavobj/platform/types.h"

typedef LONG HRESULT;
typedef char16_t OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0);
constexpr HRESULT STG_E_FILENOTFOUND = static_cast<HRESULT>(0x80030002);
constexpr HRESULT STG_E_ACCESSDENIED = static_cast<HRESULT>(0x80030005);
constexpr HRESULT STG_E_WRITEFAULT = static_cast<HRESULT>(0x8003001D);
constexpr HRESULT STG_E_INVALIDHEADER = static_cast<HRESULT>(0x800300FB);
constexpr HRESULT STG_E_DOCFILECORRUPT = static_cast<HRESULT>(0x80030109);
constexpr HRESULT STG_E_DOCFILETOOLARGE = static_cast<HRESULT>(0x80030111);

// A platform error code (ERROR_...) as a failure result; ERROR_SUCCESS stays S_OK.
constexpr HRESULT HRESULT_FROM_WIN32(LONG error) {
  return error <= 0 ? static_cast<HRESULT>(error)
                    : static_cast<HRESULT>((static_cast<DWORD>(error) & 0x0000FFFF) | 0x80070000);
}

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Where a server runs; only in-process servers exist here.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_ALL = 0x17;
// Class factory registration flags.
constexpr DWORD REGCLS_SINGLEUSE = 0;
constexpr DWORD REGCLS_MULTIPLEUSE = 1;
// Storage modes (IPersistFile::Load).
constexpr DWORD STGM_READ = 0x00000000;
constexpr DWORD STGM_WRITE = 0x00000001;
constexpr DWORD STGM_READWRITE = 0x00000002;

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IPersist = {0x0000010C, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IUnknown {
  // Puts the object's interface `iid` (with a new reference) in *object, or null and
  // E_NOINTERFACE when it has none.
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  // Drops a reference; the object deletes itself when none is left. Returns the references left.
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;  // objects go away through Release, never through delete
};

struct IClassFactory : IUnknown {
  // A new object, asked for `iid`. `outer` must be null: no component here is aggregated.
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

struct IPersist : IUnknown {
  virtual HRESULT GetClassID(CLSID* class_id) = 0;

 protected:
  ~IPersist() = default;
};

struct IPersistFile : IPersist {
  // S_OK when the object changed since it was last saved, S_FALSE otherwise.
  virtual HRESULT IsDirty() = 0;
  // Loads the object from the file `file_name` (a path of the desktop grammar or a native
  // absolute path, in wide characters) opened with storage mode `mode`.
  virtual HRESULT Load(LPCOLESTR file_name, DWORD mode) = 0;
  // Saves to `file_name` (null: the file it was loaded from); `remember` makes that the current file.
  virtual HRESULT Save(LPCOLESTR file_name, BOOL remember) = 0;
  virtual HRESULT SaveCompleted(LPCOLESTR file_name) = 0;
  // The current file in a buffer from CoTaskMemAlloc that the caller frees with CoTaskMemFree.
  virtual HRESULT GetCurFile(LPOLESTR* file_name) = 0;

 protected:
  ~IPersistFile() = default;
};

// An interface pointer that the holder releases when it goes out of scope: pass out() where a call
// hands out an interface.
template <typename Interface>
class ComHeld {
 public:
  ComHeld() = default;
  ~ComHeld() {
    if (pointer_) pointer_->Release();
  }
  ComHeld(const ComHeld&) = delete;
  ComHeld& operator=(const ComHeld&) = delete;
  Interface* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  void** out() { return reinterpret_cast<void**>(&pointer_); }

 private:
  Interface* pointer_ = nullptr;
};

// Initialises the runtime for the calling thread: S_OK the first time, S_FALSE when the thread
// already was. `reserved` must be null.
HRESULT CoInitialize(void* reserved);
// Undoes one CoInitialize of the calling thread.
void CoUninitialize();

// Registers `factory` (an object that answers IClassFactory) for `class_id`; the runtime keeps a
// reference until CoRevokeClassObject(*cookie). A later registration of the same class id takes
// precedence until it is revoked.
HRESULT CoRegisterClassObject(REFCLSID class_id, IUnknown* factory, DWORD context, DWORD flags, DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);

// Makes an object of class `class_id` and asks it for `iid`. *object is null on failure:
// E_POINTER (null object), CO_E_NOTINITIALIZED, REGDB_E_CLASSNOTREG (no factory for the class in
// the process nor a usable server in the registry, or `context` excludes in-process servers),
// E_ACCESSDENIED (the registered server file may be written by other users, or is not an absolute
// path to a regular file), CLASS_E_NOAGGREGATION, E_NOINTERFACE.
HRESULT CoCreateInstance(REFCLSID class_id, IUnknown* outer, DWORD context, REFIID iid, void** object);

// A new random identifier (version 4, from the system's random source) in *guid. E_POINTER for
// null, E_FAIL when the system gives no random bytes.
HRESULT CoCreateGuid(GUID* guid);

// Memory that crosses interfaces (texts that GetCurFile hands out).
void* CoTaskMemAlloc(std::size_t size);
void CoTaskMemFree(void* block);

#endif  // TAVOBJ_PLATFORM_COMPONENT_H_
