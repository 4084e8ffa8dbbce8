// Helpers for the text report that every model object writes of itself (Export).
//
// Labels and formats are texts of the module's string table, loaded by id when written. Every
// indented line goes through WriteLine: exactly `indent` spaces, then the text, in one write.
#ifndef TAVOBJ_MODEL_EXPORT_LINES_H_
#define TAVOBJ_MODEL_EXPORT_LINES_H_

#include "tavobj/platform/file.h"
#include "tavobj/platform/object_list.h"
#include "tavobj/string_ext.h"

namespace model {

// The string ids of the report's labels, line formats and words.
enum ReportText : UINT {
  kBeginApplicationLine = 12000,
  kNameLabel = 12001,
  kIconPathLine = 12002,
  kIconIndexLine = 12003,
  kParametersLine = 12004,
  kStartInLine = 12005,
  kShowModeLine = 12006,
  kNetworkMaskLine = 12007,
  kHotKeyLine = 12008,
  kPromptLine = 12009,
  kMeteringLine = 12010,
  kEndApplication = 12011,
  kOrdinalLine = 12012,
  kBeginConfigurationLine = 12013,
  kRoamingLine = 12014,
  kLocalLine = 12015,
  kEndConfigurationLine = 12016,
  kBeginGroup = 12017,
  kPlatformMaskLine = 12018,
  kLeftLine = 12019,
  kRightLine = 12020,
  kTopLine = 12021,
  kBottomLine = 12022,
  kZOrderLine = 12023,
  kEndGroup = 12024,
  kBeginItemLine = 12025,
  kEndItem = 12026,
  kBeginRecipients = 12027,
  kObjectTypeLine = 12028,
  kNetworkTypeLine = 12029,
  kFlagsLine = 12030,
  kFirstRecipientTypeWord = 12031,  // "User", "Group", "Organization", "Workstation", "Server"
  kGroupWord = 12032,
  kUnknownRecipientTypeWord = 12036,
  kEndRecipients = 12037,
  kItemWord = 12038,
  kImageIndexLine = 12039,
  kBeginPolicies = 12040,
  kPoliciesLabel = 12041,
  kStateLine = 12042,
  kClassIdLine = 12043,
  kRootKeyLine = 12044,
  kSubKeyLine = 12045,
  kValueTypeLine = 12046,
  kBinarySizeLine = 12047,
  kBinaryDataLabel = 12048,
  kEndPolicies = 12049,
  kPathLabel = 12050,
  kPlatformLine = 12058,
  kMachineLine = 12064,
  kTrueWord = 12065,
  kFalseWord = 12066,
  kActiveLine = 12067,
  kValueNameLine = 12068,
  kDescriptionLine = 12069,
  kHelpTextLine = 12070,
  kLoadLevelingLine = 12071,
  kNetworkAddressLabel = 12072,
  kSiteLine = 12073,
  kServerLine = 12074,
  kMeteringIdLine = 12075,
};

// Writes `indent` spaces and `text` with one file write.
void WriteLine(CFile& file, int indent, const char* text);
// Writes `text` as it is, with no indent.
void WriteText(CFile& file, const char* text);
// The text of string `id`, formatted printf-style with the arguments.
CStringExt FormatLabel(UINT id, ...);
// "True" or "False" for a flag.
CStringExt BooleanWord(DWORD flag);
// Every object of `list` (model objects) writes its report at `indent`, front to back.
void ExportAll(CObList* list, CFile& file, int indent);

}  // namespace model

#endif  // TAVOBJ_MODEL_EXPORT_LINES_H_
