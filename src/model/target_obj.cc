#include "tavobj/target_obj.h"

#include <cstdint>

#include "model/export_lines.h"
#include "model/link_rows.h"
#include "model/rows.h"
#include "platform/file_utility.h"
#include "tavobj/application_obj.h"
#include "tavobj/path.h"
#include "tavobj/platform/archive.h"
#include "tavobj/zel_database.h"
#include "tavobj/zel_field_exchange.h"
#include "tavobj/zel_field_info.h"
#include "tavobj/zel_recordset.h"
#include "util/program_codes.h"

IMPLEMENT_SERIAL(CTargetObj, CBrowsableObj, 1)

const char CTargetObj::s_szTargets[] = "Targets";
const char CTargetObj::s_szLinks[] = "Links";
const char CTargetObj::s_szTargetID[] = "TargetId";
const char CTargetObj::s_szHash[] = "Hash";
const char CTargetObj::s_szCmdLine[] = "CommandLine";
const char CTargetObj::s_szPlatform[] = "Platform";
const char CTargetObj::s_szMachine[] = "Machine";
const char CTargetObj::s_szVersion[] = "Version";
const char CTargetObj::s_szByteCount[] = "ByteCount";
const char CTargetObj::s_szProdVer[] = "ProductVersion";

namespace {

constexpr int kTargetsByIdIndex = 21;
constexpr int kTargetsByHashIndex = 22;

// The TargetId of the first Targets row whose command line is `form` (found by its hash, then
// compared whole without regard to case), or kUnassignedId.
DWORD FindByCommandLine(CZelRecordset* targets, const CStringExt& form) {
  DWORD found = kUnassignedId;
  model::WalkRowsWithKey(targets, kTargetsByHashIndex, CTargetObj::s_szHash, form.Hash(), [&](CZelRecordset* row) {
    if (row->GetFieldInfo(CTargetObj::s_szCmdLine).AsString().CompareNoCase(form) != 0) return model::Walk::kContinue;
    found = model::FieldDWord(row, CTargetObj::s_szTargetID);
    return model::Walk::kStop;
  });
  return found;
}

}  // namespace

CTargetObj::CTargetObj() { Init(); }

CTargetObj::CTargetObj(const CTargetObj& other)
    : CBrowsableObj(other),
      m_Hash(other.m_Hash),
      m_Platform(other.m_Platform),
      m_Machine(other.m_Machine),
      m_Version(other.m_Version),
      m_ByteCount(other.m_ByteCount) {}

CTargetObj::CTargetObj(const char* command_line, CBrowsableObj* parent) : CBrowsableObj(command_line, parent) {
  Init();
  ExtractInfo(command_line);
}

void CTargetObj::Init() {
  m_Hash = 0;
  m_Platform = 0;
  m_Machine = 0;
  m_ByteCount = 0;
}

void CTargetObj::ExtractInfo(const char* command_line) {
  m_Name = command_line;
  std::uint64_t size = 0;
  if (!platform::FileFindSize(m_Name, &size)) return;
  const CPathSpec path(m_Name);
  m_Platform = path.GetFileType();
  m_Machine = path.GetMachineType();
  m_Version = path.GetVersionInfo(s_szProdVer);
  m_ByteCount = static_cast<DWORD>(size);
}

int CTargetObj::IsUnique(CZelDatabase* database, const char* command_line, DWORD* id) {
  model::SharedRecordset targets(database, s_szTargets);
  if (!targets || command_line == nullptr) return 1;
  CPathSpec unc(command_line), mapped(command_line);
  unc.MakeUNC(0);
  mapped.MakeDriveMap();
  for (const CPathSpec* form : {&unc, &mapped}) {
    const DWORD found = FindByCommandLine(targets.get(), *form);
    if (found != kUnassignedId) {
      if (id) *id = found;
      return 0;
    }
  }
  return 1;
}

void CTargetObj::Serialize(CArchive& archive) {
  CBrowsableObj::Serialize(archive);
  if (archive.IsStoring()) {
    m_Hash = m_Name.Hash();
    archive << m_Hash << m_Platform << m_Machine << static_cast<const CString&>(m_Version) << m_ByteCount;
  } else {
    archive >> m_Hash >> m_Platform >> m_Machine >> m_Version >> m_ByteCount;
  }
}

void CTargetObj::Export(CFile& file, int indent) {
  model::WriteLine(file, indent, CStringExt(model::kPathLabel, nullptr));
  CBrowsableObj::Export(file, indent);
  model::WriteLine(file, indent, model::FormatLabel(model::kPlatformLine, util::PlatformReportWord(m_Platform).c_str()));
  model::WriteLine(file, indent, model::FormatLabel(model::kMachineLine, util::MachineReportWord(m_Machine).c_str()));
}

void CTargetObj::DoExchange(CZelFieldExchange* exchange) {
  ExchangeDWord(exchange, s_szTargetID, m_Id);
  ExchangeText(exchange, s_szCmdLine, m_Name);
  ExchangeDWord(exchange, s_szHash, m_Hash);
  ExchangeWord(exchange, s_szOrdinal, m_Ordinal);
  ExchangeDWord(exchange, s_szPlatform, m_Platform);
  ExchangeDWord(exchange, s_szMachine, m_Machine);
  ExchangeText(exchange, s_szVersion, m_Version);
  ExchangeDWord(exchange, s_szByteCount, m_ByteCount);
}

void CTargetObj::StoreFields(CZelRecordset* recordset) {
  CPathSpec command_line(m_Name);
  command_line.MakeUNC(1);
  m_Name = command_line;
  m_Hash = m_Name.Hash();
  CBrowsableObj::StoreFields(recordset);
}

void CTargetObj::Save(CZelDatabase* database) {
  model::SharedRecordset targets(database, s_szTargets);
  if (!targets) return;
  if (!IsValid() || !model::SeekById(targets.get(), kTargetsByIdIndex, s_szTargetID, m_Id)) targets->AddNew();
  StoreFields(targets.get());
  model::UpdateRow(targets.get());
}

void CTargetObj::Restore(CZelDatabase* database, DWORD id) {
  if (id != kUnassignedId) m_Id = id;
  model::SharedRecordset targets(database, s_szTargets);
  if (!targets || (IsValid() && !model::SeekById(targets.get(), kTargetsByIdIndex, s_szTargetID, m_Id)) ||
      !targets->Edit()) {
    m_Id = kUnassignedId;
    return;
  }
  LoadFields(targets.get());
}

void CTargetObj::Append(CZelDatabase* database) {
  if (m_pParent == nullptr) return;
  const bool under_application = m_pParent->IsKindOf(RUNTIME_CLASS(CApplicationObj));
  {
    model::SharedRecordset links(database, s_szLinks);
    if (!links) return;
    if (!IsValid()) m_Id = links->GetUniqueId();
    if (!IsValid()) return;  // the store hands out no ids (read only)
    const WORD type = under_application ? model::kApplicationLink : model::kItemLink;
    if (!model::AddLinkRow(links.get(), m_pParent->GetId(), m_Id, type)) return;
  }
  if (!under_application) return;
  model::SharedRecordset targets(database, s_szTargets);
  if (!targets) return;
  targets->AddNew();
  StoreFields(targets.get());
  model::UpdateRow(targets.get());
}

void CTargetObj::Remove(CZelDatabase* database) {
  if (!IsValid()) return;
  {
    model::SharedRecordset links(database, s_szLinks);
    if (links) model::DeleteRowsWithKey(links.get(), model::kLinksByTargetIndex, s_szTargetID, m_Id);
  }
  model::SharedRecordset targets(database, s_szTargets);
  if (targets && model::SeekById(targets.get(), kTargetsByIdIndex, s_szTargetID, m_Id)) {
    model::DeleteCurrentRow(targets.get());
  }
}
