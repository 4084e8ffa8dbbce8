/*
 * Builds nlohmann::json objects for the model's objects, each with a "kind" member, and prints
 * them one per line. NodeJson and ApplicationJson call TargetsJson for their target lists.
 * PolicyJson hands the raw registry bytes to PolicyValueJson, which picks a text, number or array
 * form by value type and otherwise falls back to hexadecimal. The builders only read their
 * objects; the one side effect is PrintJsonLine's write to standard output.
 */
#include "json_view.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "config_store.h"
#include "names.h"
#include "tavobj/group_obj.h"
#include "tavobj/item_obj.h"
#include "tavobj/platform/registry.h"

namespace tavctl {

namespace {

using nlohmann::json;

// A null list gives an empty array. The list is walked with CObList's head/next position pattern,
// and each element is cast to CTargetObj.
json TargetsJson(CObList* targets) {
  json list = json::array();
  for (POSITION position = targets ? targets->GetHeadPosition() : nullptr; position;) {
    list.push_back(TargetJson(*static_cast<CTargetObj*>(targets->GetNext(position))));
  }
  return list;
}

// The texts of a REG_MULTI_SZ value: NUL-terminated strings up to an empty one or the end.
json MultiStringJson(const BYTE* bytes, DWORD size) {
  json list = json::array();
  // Stops at the first empty string (a NUL where a string would start) or at size, and a last
  // string with no NUL ends at size. Example: the bytes "ab\0c\0\0" with size 6 give ["ab","c"].
  for (DWORD at = 0; at < size && bytes[at];) {
    DWORD end = at;
    while (end < size && bytes[end]) ++end;
    list.push_back(std::string(reinterpret_cast<const char*>(bytes + at), end - at));
    at = end + 1;
  }
  return list;
}

json PolicyValueJson(const CPolicyObj& policy) {
  const BYTE* bytes = policy.GetValue();
  // The size is taken as zero when the policy has no value buffer.
  const DWORD size = bytes ? policy.GetValueSize() : 0;
  switch (policy.m_ValueType) {
    case REG_SZ:
    case REG_EXPAND_SZ:
      // strnlen keeps the text within size, so a value stored without its terminating NUL still
      // ends at its last byte.
      return std::string(reinterpret_cast<const char*>(bytes), strnlen(reinterpret_cast<const char*>(bytes), size));
    case REG_DWORD:
      // A REG_DWORD of any other size breaks out to the hexadecimal form below. memcpy reads the
      // four bytes without needing them to be aligned.
      if (size == sizeof(DWORD)) {
        DWORD number = 0;
        std::memcpy(&number, bytes, sizeof number);
        return number;
      }
      break;
    case REG_MULTI_SZ:
      return MultiStringJson(bytes, size);
  }
  // Every other type, and a DWORD of the wrong size, is written as two-digit hex bytes separated
  // by spaces: the bytes 0x0a 0x1b give "0a 1b". The 4-byte buffer holds a space, two digits and
  // the NUL.
  std::string hex;
  for (DWORD n = 0; n < size; ++n) {
    char digits[4];
    std::snprintf(digits, sizeof digits, n ? " %02x" : "%02x", bytes[n]);
    hex += digits;
  }
  return hex;
}

const char* RecipientTypeWord(WORD type) {
  switch (type) {
    case CNetworkObj::kUser:
      return "user";
    case CNetworkObj::kGroup:
      return "group";
    case CNetworkObj::kOrganisation:
      return "organisation";
    case CNetworkObj::kWorkstation:
      return "workstation";
    case CNetworkObj::kServer:
      return "server";
    default:
      return "unknown";
  }
}

}  // namespace

json ConfigurationJson(const CConfigurationObj& config) {
  // RevisionDateText gives "-" for a configuration that was never stored, and that is turned into
  // JSON null.
  const std::string date = RevisionDateText(config.GetRevisionDate());
  return {{"kind", "configuration"},
          {"id", config.GetId()},
          {"guid", GuidText(config.GetZelOid())},
          {"name", config.GetName().str()},
          {"revision", config.GetRevision()},
          {"date", date == "-" ? json(nullptr) : json(date)},
          {"active", config.IsActive() != 0},
          {"roaming", config.IsRoaming() != 0},
          {"local", config.IsLocal() != 0}};
}

json NodeJson(CNodeObj& node) {
  json object = {{"kind", KindWord(&node)},
                 {"id", node.GetId()},
                 {"name", node.GetName().str()},
                 {"path", PathOf(&node)},
                 {"parent", node.GetParent() ? json(node.GetParentId()) : json(nullptr)},
                 {"ordinal", node.GetOrdinal()},
                 {"description", node.m_Description.str()},
                 {"helpText", node.m_HelpText.str()},
                 {"iconPath", std::string(node.m_IconPath.c_str())},
                 {"iconIndex", node.m_IconIndex}};
  // Anything that is not a CItemObj is treated as a group and gets defaultGroup. Items get their
  // own fields instead.
  if (!node.IsKindOf(RUNTIME_CLASS(CItemObj))) {
    object["defaultGroup"] = node.IsDefaultGroup() != 0;
    return object;
  }
  auto& item = static_cast<CItemObj&>(node);
  object["arguments"] = item.m_Arguments.str();
  object["startIn"] = std::string(item.m_StartupFolder.c_str());
  object["showMode"] = item.m_ShowMode;
  object["hotKey"] = item.m_HotKey;
  object["promptForArgs"] = item.m_PromptForArgs != 0;
  object["metered"] = item.m_Meter != 0;
  object["loadLeveling"] = item.m_LoadLeveling != 0;
  object["appId"] = item.m_AppId;
  object["targets"] = TargetsJson(item.GetTargets());
  return object;
}

json TargetJson(const CTargetObj& target) {
  return {{"kind", "target"},
          {"id", target.GetId()},
          {"ordinal", target.GetOrdinal()},
          {"commandLine", target.GetName().str()},
          {"platform", target.m_Platform},
          {"machine", target.m_Machine},
          {"version", target.m_Version.str()},
          {"bytes", target.m_ByteCount}};
}

json PolicyJson(const CPolicyObj& policy) {
  return {{"kind", "policy"},
          {"id", policy.GetId()},
          {"name", policy.GetName().str()},
          {"config", policy.GetConfigId()},
          {"key", CPolicyObj::RootKeyName(policy.m_Key)},
          {"subKey", policy.m_SubKey.str()},
          {"valueName", policy.m_ValueName.str()},
          {"type", CPolicyObj::ValueTypeName(policy.m_ValueType)},
          {"size", policy.GetValueSize()},
          {"value", PolicyValueJson(policy)}};
}

json RecipientJson(const CNetworkObj& recipient) {
  // A recipient with no parent gives null for both owner and path.
  const CBrowsableObj* owner = recipient.GetParent();
  return {{"kind", "recipient"},
          {"id", recipient.GetId()},
          {"name", recipient.GetName().str()},
          {"type", RecipientTypeWord(recipient.m_Type)},
          {"server", recipient.m_Server.str()},
          {"site", recipient.m_Site.str()},
          {"owner", owner ? json(owner->GetId()) : json(nullptr)},
          {"path", owner ? json(PathOf(owner)) : json(nullptr)}};
}

json ApplicationJson(CApplicationObj& application) {
  return {{"kind", "application"},
          {"id", application.GetId()},
          {"name", application.GetName().str()},
          {"description", application.m_Description.str()},
          {"arguments", application.m_Arguments.str()},
          {"startIn", application.m_StartupFolder.str()},
          {"promptForArgs", application.m_PromptForArgs != 0},
          {"metered", application.m_Meter != 0},
          {"loadLeveling", application.m_LoadLeveling != 0},
          {"targets", TargetsJson(application.GetTargets())}};
}

json EventJson(const platform::EventLogEntry& entry) {
  return {{"kind", "event"},
          {"time", entry.time},
          {"pid", entry.process_id},
          {"type", entry.type == platform::kZelEventTypeAlert ? json("alert") : json(entry.type)},
          {"code", entry.code},
          {"text", entry.text}};
}

void PrintJsonLine(const json& object) {
  // An indent of -1 writes no newlines. error_handler_t::replace writes invalid UTF-8 bytes as
  // U+FFFD instead of throwing, so each line is one complete JSON text.
  const std::string line = object.dump(-1, ' ', false, json::error_handler_t::replace);
  std::printf("%s\n", line.c_str());
}

}  // namespace tavctl
