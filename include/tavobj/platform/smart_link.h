// The smart-link component: the suite's reader and writer of smart links, a component object of
// class CLSID_SmartLink that answers ISmartLink, ISmartLinkRegistration and IPersistFile.
//
// A smart link carries a program item to a desktop: its name, description, help text, working
// folder, arguments, flags, hot key, show command, icon location and its targets (command lines,
// each with its ordinal). It lives in a smart-link file (".qsl" shared, ".qpl" personal; see
// IPersistFile) or as a key in the registry (see ISmartLinkRegistration). The layouts of both are
// documented in src/components/smart_link.h.
//
// A caller creates the object with CoCreateInstance(CLSID_SmartLink, null, CLSCTX_INPROC_SERVER,
// IID_ISmartLink, ...). The object starts holding no link: until a setter is called or a Load or
// Read succeeds, every getter answers E_UNEXPECTED and leaves its outputs alone, so a reader that
// ignores a failed load changes nothing. A failed Load or Read leaves the object holding no link.
//
// The component lives outside the library; a host makes it available by registering its class
// (components/smart_link.h) or through the registry (tavctl register).
#ifndef TAVOBJ_PLATFORM_SMART_LINK_H_
#define TAVOBJ_PLATFORM_SMART_LINK_H_

#include "tavobj/platform/component.h"
#include "tavobj/platform/types.h"

inline constexpr CLSID CLSID_SmartLink = {0xC53F446B, 0xEE80, 0x4031, {0xAE, 0x6D, 0x84, 0x30, 0x6B, 0xB1, 0x6A, 0x04}};
inline constexpr IID IID_ISmartLink = {0x08EEFF58, 0x10F0, 0x4353, {0x88, 0x9F, 0xE9, 0x4E, 0x2C, 0x03, 0x8A, 0x4E}};
inline constexpr IID IID_ISmartLinkRegistration = {
    0x6578B332, 0x23E2, 0x46C6, {0x87, 0x08, 0x52, 0x83, 0xA8, 0x47, 0x47, 0xBE}};

// Bits of a smart link's flags word.
constexpr DWORD kSmartLinkMetered = 0x1;
constexpr DWORD kSmartLinkPromptForArgs = 0x2;
constexpr DWORD kSmartLinkLoadLeveling = 0x4;
constexpr DWORD kSmartLinkStored = 0x8;  // the item has a row in the configuration store

// Texts are 8-bit (UTF-8) and hold at most kSmartLinkMaxText characters; a setter given a longer
// text, or a null one, answers E_INVALIDARG and changes nothing. Getters copy into the caller's
// buffer of `capacity` characters, cut to capacity - 1 and terminated (E_INVALIDARG for a null
// buffer or a capacity below 1). A link holds at most kSmartLinkMaxTargets targets.
constexpr int kSmartLinkMaxText = 259;
constexpr DWORD kSmartLinkMaxTargets = 1000;

// The link's fields. The comment before each operation gives its slot: its place in the interface,
// counting from 0 with QueryInterface.
struct ISmartLink : IUnknown {
  /* 3 */ virtual HRESULT GetName(char* buffer, int capacity) = 0;
  /* 4 */ virtual HRESULT SetName(const char* name) = 0;
  /* 5 */ virtual HRESULT GetDescription(char* buffer, int capacity) = 0;
  /* 6 */ virtual HRESULT SetDescription(const char* description) = 0;
  /* 7 */ virtual HRESULT GetHelpText(char* buffer, int capacity) = 0;
  /* 8 */ virtual HRESULT SetHelpText(const char* help_text) = 0;
  /* 9 */ virtual HRESULT GetWorkingDirectory(char* buffer, int capacity) = 0;
  /* 10 */ virtual HRESULT SetWorkingDirectory(const char* folder) = 0;
  /* 11 */ virtual HRESULT GetArguments(char* buffer, int capacity) = 0;
  /* 12 */ virtual HRESULT SetArguments(const char* arguments) = 0;
  /* 13 */ virtual HRESULT GetFlags(DWORD* flags) = 0;
  /* 14 */ virtual HRESULT SetFlags(DWORD flags) = 0;
  /* 15 */ virtual HRESULT GetHotKey(DWORD* hot_key) = 0;
  /* 16 */ virtual HRESULT SetHotKey(DWORD hot_key) = 0;
  /* 17 */ virtual HRESULT GetShowCmd(DWORD* show_command) = 0;
  /* 18 */ virtual HRESULT SetShowCmd(DWORD show_command) = 0;
  /* 19 */ virtual HRESULT GetIconLocation(char* buffer, int capacity, int* icon_index) = 0;
  /* 20 */ virtual HRESULT SetIconLocation(const char* icon_path, int icon_index) = 0;
  // The owner is an opaque 32-bit value of the caller's choosing (an item passes its Id), kept in
  // memory only: it is neither saved nor registered.
  /* 21 */ virtual HRESULT GetOwner(DWORD* owner) = 0;
  /* 22 */ virtual HRESULT SetOwner(DWORD owner) = 0;
  // Targets are kept in the order added. E_INVALIDARG for an index past the last.
  /* 23 */ virtual HRESULT RemoveTarget(DWORD index) = 0;
  // Adds a target at the end with the ordinal after the largest one held (0 for the first).
  // E_OUTOFMEMORY when the link holds kSmartLinkMaxTargets already.
  /* 24 */ virtual HRESULT AddTarget(const char* command_line) = 0;
  // A target's ordinal, 0 to 0xFFFE (E_INVALIDARG otherwise).
  /* 25 */ virtual HRESULT SetTargetOrdinal(DWORD index, DWORD ordinal) = 0;
  /* 26 */ virtual HRESULT GetTargetOrdinal(DWORD index, DWORD* ordinal) = 0;
  /* 27 */ virtual HRESULT GetTarget(DWORD index, char* buffer, int capacity) = 0;
  /* 28 */ virtual HRESULT GetTargetCount(DWORD* count) = 0;
  // Replaces a target's command line; its ordinal stays.
  /* 29 */ virtual HRESULT SetTarget(DWORD index, const char* command_line) = 0;
  /* 30 */ virtual HRESULT ClearTargets() = 0;

 protected:
  ~ISmartLink() = default;
};

// The link in the registry: one key per link, named after the link, below a key the caller
// gives (a group's key of the program menu).
struct ISmartLinkRegistration : IUnknown {
  // The same flags word as ISmartLink's.
  /* 3 */ virtual HRESULT SetFlags(DWORD flags) = 0;
  /* 4 */ virtual HRESULT GetFlags(DWORD* flags) = 0;
  // String 0 is the link's name, 1 its description; E_INVALIDARG for any other index.
  /* 5 */ virtual HRESULT GetString(DWORD index, char* buffer, int capacity) = 0;
  // Replaces the object's link by the one registered at `link_key` (the link's own key, that is
  // the key given to Register followed by "\" and the link's name). E_FAIL when the key holds no
  // link or its values are malformed; a registry error as HRESULT_FROM_WIN32.
  /* 6 */ virtual HRESULT Read(HKEY root, const char* link_key) = 0;
  // S_OK when a link of this object's name is registered below `key`, S_FALSE otherwise.
  /* 7 */ virtual HRESULT IsRegistered(HKEY root, const char* key) = 0;
  /* 8 */ virtual HRESULT SetString(const char* text, DWORD index) = 0;
  // Deletes the key of this object's name below `key`. S_FALSE when there was none.
  /* 9 */ virtual HRESULT Unregister(HKEY root, const char* key) = 0;
  // Writes the link as the key `key` + "\" + name below `root`, creating missing keys; values the
  // key held before are replaced. E_INVALIDARG when the name is empty or holds a "\".
  /* 10 */ virtual HRESULT Register(HKEY root, const char* key) = 0;

 protected:
  ~ISmartLinkRegistration() = default;
};

#endif  // TAVOBJ_PLATFORM_SMART_LINK_H_
