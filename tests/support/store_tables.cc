#include "support/store_tables.h"

#include <algorithm>
#include <cstring>

namespace test {

namespace {

std::vector<char> NameBuffer(const char* name) {
  std::vector<char> buffer(260, '\0');
  std::strncpy(buffer.data(), name, buffer.size() - 1);
  return buffer;
}

}  // namespace

TableEntryBuilder::TableEntryBuilder(DWORD number, const char* name, const std::vector<FieldSpec>& fields,
                                     const std::vector<IndexSpec>& indexes)
    : table_name_(NameBuffer(name)), display_name_(NameBuffer(name)) {
  for (const FieldSpec& spec : fields) {
    names_.insert(names_.end(), spec.name, spec.name + std::strlen(spec.name) + 1);
    tagSCHMFLDINFO field;
    std::memset(&field, 0, sizeof field);
    field.dwIndex = spec.index;
    field.dwBufSize = field.dwDataLen = spec.size;
    field.bType = spec.type;
    fields_.push_back(field);
  }
  names_.push_back('\0');
  names_.push_back('\0');
  for (const IndexSpec& spec : indexes) {
    tagSCHMIDX index;
    std::memset(&index, 0, sizeof index);
    index.wSize = kSchmIndexSize;
    index.dwNumber = spec.number;
    index.dwOrdinal = spec.number - 1;
    index.bKeyClass = spec.key_class;
    index.bKeyType = spec.key_type;
    indexes_.push_back(index);
  }
  std::memset(&entry_, 0, sizeof entry_);
  entry_.wRecordSize = kSchmTableEntrySize;
  entry_.dwTableNumber = number;
  entry_.lpszTableName = table_name_.data();
  entry_.lpszDisplayName = display_name_.data();
  entry_.lpFieldNames = names_.data();
  entry_.dwFieldNamesSize = static_cast<DWORD>(names_.size());
  entry_.lpFieldDisplayNames = names_.data();
  entry_.dwFieldDisplayNamesSize = static_cast<DWORD>(names_.size());
  entry_.dwNumFields = static_cast<DWORD>(fields_.size());
  entry_.dwNumIndexes = static_cast<DWORD>(indexes_.size());
  entry_.dwFieldInfoSize = kSchmFieldInfoSize;
  entry_.lpFields = fields_.data();
  entry_.lpIndexes = indexes_.empty() ? nullptr : indexes_.data();
}

WORD AddTable(ZELDB* handle, DWORD number, const char* name, const std::vector<FieldSpec>& fields,
              const std::vector<IndexSpec>& indexes) {
  TableEntryBuilder builder(number, name, fields, indexes);
  return SchmAddTableEntry(handle, builder.entry());
}

WORD AddSampleTables(ZELDB* handle) {
  WORD status = AddTable(handle, 1, "People",
                         {{"Id", kZdbTypeLong, 4, kPeopleById},
                          {"Group", kZdbTypeLong, 4, kPeopleByGroup},
                          {"Name", kZdbTypeText, 261, kPeopleByName},
                          {"Score", kZdbTypeShort, 2, 0},
                          {"Ratio", kZdbTypeFloat, 4, 0},
                          {"Flag", kZdbTypeBool, 1, 0},
                          {"Data", kZdbTypeVarBytes, 16, 0},
                          {"Guid", kZdbTypeGuid, 16, kPeopleByGuid}},
                         {{kPeopleById, kZdbKeyUnique, kZdbKeyLong},
                          {kPeopleByGroup, kZdbKeyDuplicates, kZdbKeyLong},
                          {kPeopleByName, kZdbKeyDuplicates, kZdbKeyText},
                          {kPeopleByGuid, kZdbKeyDuplicates, kZdbKeyGuid},
                          {kNotesByOwner, kZdbKeyDuplicates, kZdbKeyLong}});
  if (status != kZdbOk) return status;
  status = AddTable(handle, 2, "Notes", {{"OwnerId", kZdbTypeLong, 4, kNotesByOwner}, {"Text", kZdbTypeText, 64, 0}});
  if (status != kZdbOk) return status;
  status = AddTable(handle, 3, "Plain", {{"Value", kZdbTypeLong, 4, 0}});
  if (status != kZdbOk) return status;
  return SchmSetCurrentTbl(handle, "People", 0);
}

tagSCHMFLDINFO* Field(ZELDB* cursor, DWORD field) {
  tagSCHMFLDREC record;
  if (SchmGetFieldInfo(cursor, field, &record, kSchmFieldRecordSize) != kZdbOk) return nullptr;
  return record.lpField;
}

void SetLong(ZELDB* cursor, DWORD field, DWORD value) { std::memcpy(Field(cursor, field)->lpBuffer, &value, 4); }

DWORD GetLong(ZELDB* cursor, DWORD field) {
  DWORD value;
  std::memcpy(&value, Field(cursor, field)->lpBuffer, 4);
  return value;
}

void SetText(ZELDB* cursor, DWORD field, const std::string& text) {
  tagSCHMFLDINFO* info = Field(cursor, field);
  std::memset(info->lpBuffer, 0, info->dwBufSize);
  std::memcpy(info->lpBuffer, text.data(), std::min<size_t>(text.size(), info->dwBufSize - 1));
}

std::string GetText(ZELDB* cursor, DWORD field) {
  tagSCHMFLDINFO* info = Field(cursor, field);
  return std::string(reinterpret_cast<const char*>(info->lpBuffer), strnlen(reinterpret_cast<const char*>(info->lpBuffer), info->dwBufSize));
}

WORD AddPerson(ZELDB* cursor, DWORD id, DWORD group, const std::string& name) {
  for (DWORD field = 0; field < cursor->dwNumFields; ++field) {
    tagSCHMFLDINFO* info = Field(cursor, field);
    std::memset(info->lpBuffer, 0, info->dwBufSize);
  }
  SetLong(cursor, kId, id);
  SetLong(cursor, kGroup, group);
  SetText(cursor, kName, name);
  return ZDBRecordAdd(cursor);
}

std::vector<DWORD> WalkIds(ZELDB* cursor, DWORD index) {
  std::vector<DWORD> ids;
  for (WORD status = ZDBRecordSkip(cursor, index, kZdbSkipFirst); status == kZdbOk;
       status = ZDBRecordSkip(cursor, index, kZdbSkipNext)) {
    ids.push_back(GetLong(cursor, kId));
  }
  return ids;
}

}  // namespace test
