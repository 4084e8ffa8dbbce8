#include "tavobj/zel_table_def.h"

#include <cstring>
#include <string>
#include <vector>

#include "tavobj/string_ext.h"
#include "tavobj/zel_database.h"

namespace {

constexpr size_t kNameBufferSize = 260;

char* NewNameBuffer(const char* text) {
  char* buffer = new char[kNameBufferSize]();
  if (text) std::strncpy(buffer, text, kNameBufferSize - 1);
  return buffer;
}

}  // namespace

CZelTableDef::CZelTableDef() {
  std::memset(static_cast<tagSCHMTBLENTRY*>(this), 0, sizeof(tagSCHMTBLENTRY));
  Init();
}

CZelTableDef::CZelTableDef(DWORD tableNumber, DWORD fieldCount, DWORD indexCount) : CZelTableDef() {
  dwTableNumber = tableNumber;
  dwNumFields = fieldCount;
  dwNumIndexes = indexCount;
  if (fieldCount != 0) lpFields = new tagSCHMFLDINFO[fieldCount]();
  if (indexCount > 0) lpIndexes = new tagSCHMIDX[indexCount]();
}

CZelTableDef::~CZelTableDef() { FreeAll(); }

void CZelTableDef::FreeAll() {
  FreeFieldNames();
  delete[] lpszTableName;
  delete[] lpszDisplayName;
  delete[] lpFields;
  delete[] lpIndexes;
  lpszTableName = lpszDisplayName = nullptr;
  lpFields = nullptr;
  lpIndexes = nullptr;
}

void CZelTableDef::Init() {
  FreeAll();
  std::memset(static_cast<tagSCHMTBLENTRY*>(this), 0, sizeof(tagSCHMTBLENTRY));
  wRecordSize = kSchmTableEntrySize;
  dwFieldInfoSize = kSchmFieldInfoSize;
  lpszTableName = NewNameBuffer("");
  lpszDisplayName = NewNameBuffer("");
}

void CZelTableDef::SetName(const char* name, const char* displayName) {
  std::memset(lpszTableName, 0, kNameBufferSize);
  std::memset(lpszDisplayName, 0, kNameBufferSize);
  if (name) std::strncpy(lpszTableName, name, kNameBufferSize - 1);
  const char* shown = displayName ? displayName : name;
  if (shown) std::strncpy(lpszDisplayName, shown, kNameBufferSize - 1);
}

CString CZelTableDef::GetName() const { return CString(lpszTableName); }

void CZelTableDef::SetFields(const tagSCHMFLDINFO* fields) {
  if (fields && lpFields) std::memcpy(lpFields, fields, dwNumFields * sizeof(tagSCHMFLDINFO));
}

void CZelTableDef::SetIndexes(const tagSCHMIDX* indexes) {
  if (indexes && lpIndexes) std::memcpy(lpIndexes, indexes, dwNumIndexes * sizeof(tagSCHMIDX));
}

void CZelTableDef::LoadFieldNames(UINT firstNameId, UINT firstDisplayId) {
  FreeFieldNames();
  std::vector<std::string> names, displayNames;
  for (DWORD i = 0; i < dwNumFields; ++i) {
    names.push_back(CStringExt(firstNameId + i, nullptr).str());
    displayNames.push_back(CStringExt((firstDisplayId ? firstDisplayId : firstNameId) + i, nullptr).str());
  }
  std::vector<const char*> namePointers, displayPointers;
  for (DWORD i = 0; i < dwNumFields; ++i) {
    namePointers.push_back(names[i].c_str());
    displayPointers.push_back(displayNames[i].c_str());
  }
  SetFieldNames(namePointers.data(), displayPointers.data());
}

void CZelTableDef::SetFieldNames(SCHMFLDSTRS names, SCHMFLDSTRS displayNames) {
  FreeFieldNames();
  SchmLoadStrings(0, &lpFieldNames, &dwFieldNamesSize, names, 0, dwNumFields);
  SchmLoadStrings(0, &lpFieldDisplayNames, &dwFieldDisplayNamesSize, displayNames ? displayNames : names, 0,
                  dwNumFields);
}

void CZelTableDef::FreeFieldNames() {
  delete[] lpFieldNames;
  delete[] lpFieldDisplayNames;
  lpFieldNames = lpFieldDisplayNames = nullptr;
  dwFieldNamesSize = dwFieldDisplayNamesSize = 0;
}

int CZelTableDef::Append(CZelDatabase* database) {
  WORD status = SchmAddTableEntry(database->GetHandle(), this);
  database->SetLastError(status);
  if (status != 0) return 0;
  SchmSetCurrentTbl(database->GetHandle(), lpszTableName, 0);
  return 1;
}
