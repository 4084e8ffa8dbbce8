#include "schema/store_schema.h"

namespace schema {

namespace {

constexpr BYTE kText = kZdbTypeText;
constexpr BYTE kBytes = kZdbTypeBytes;
constexpr BYTE kVarBytes = kZdbTypeVarBytes;
constexpr BYTE kLong = kZdbTypeLong;
constexpr BYTE kShort = kZdbTypeShort;
constexpr BYTE kDate = kZdbTypeDate;
constexpr BYTE kGuid = kZdbTypeGuid;
constexpr BYTE kBool = kZdbTypeBool;

constexpr DWORD kPathText = 261;  // a path or name of up to 260 characters and its terminator
constexpr DWORD kShortName = 242;

}  // namespace

const TableLayout kTables[9] = {
    // Desktops: the configurations.
    {0, 1, 9200, 9250, true,
     {{kGuid, 16, 1},        // ZELOID
      {kLong, 4, 2},         // Id
      {kText, kPathText, 0}, // Name
      {kBool, 1, 0},         // IsActive
      {kBool, 1, 0},         // Roaming
      {kBool, 1, 0},         // Local
      {kLong, 4, 0},         // Revision
      {kLong, 4, 3},         // Hash
      {kDate, 8, 0}}},       // RevisionDate
    // Policies: registry policies of a configuration.
    {1, 4, 9300, 9350, false,
     {{kLong, 4, 4},          // ConfigId
      {kLong, 4, 5},          // PolicyId
      {kGuid, 16, 6},         // Provider
      {kShort, 2, 0},         // Ordinal
      {kLong, 4, 0},          // Key
      {kText, kPathText, 0},  // SubKey
      {kText, kPathText, 0},  // ValueName
      {kLong, 4, 0},          // ValueType
      {kVarBytes, 2049, 0},   // Value
      {kShort, 2, 0}}},       // State
    // Rights: network recipients of nodes.
    {2, 8, 9400, 9450, false,
     {{kLong, 4, 7},           // Id
      {kLong, 4, 8},           // OwnerId
      {kShort, 2, 0},          // Ordinal
      {kShort, 2, 0},          // Type
      {kText, kShortName, 9},  // Name
      {kBytes, 26, 0},         // Address
      {kText, kPathText, 0},   // Server
      {kText, kPathText, 0},   // Site
      {kShort, 2, 0},          // NetType
      {kLong, 4, 0}}},         // Flags
    // Nodes: groups and items of a configuration's tree.
    {3, 10, 9500, 9550, false,
     {{kLong, 4, 10},         // ConfigId
      {kLong, 4, 11},         // Id
      {kLong, 4, 12},         // ParentId
      {kShort, 2, 0},         // Ordinal
      {kShort, 2, 0},         // Type
      {kText, kPathText, 0},  // Name
      {kText, kPathText, 0},  // Description
      {kLong, 4, 0},          // ShowMode
      {kLong, 4, 0},          // NetworkMask
      {kText, kPathText, 0},  // IconPath
      {kShort, 2, 0},         // IconIndex
      {kLong, 4, 0},          // HotKey
      {kText, kPathText, 0}}},  // HelpText
    // Groups: the group part of group nodes.
    {4, 13, 9600, 9650, false,
     {{kLong, 4, 13},  // Id
      {kLong, 4, 0},   // Left
      {kLong, 4, 0},   // Top
      {kLong, 4, 0},   // Right
      {kLong, 4, 0},   // Bottom
      {kLong, 4, 0},   // ZOrder
      {kLong, 4, 0}}},  // PlatformMask
    // Items: the item part of item nodes.
    {5, 14, 9700, 9750, false,
     {{kLong, 4, 14},         // Id
      {kLong, 4, 15},         // AppId
      {kText, kPathText, 0},  // Arguments
      {kBool, 1, 0},          // PromptForArgs
      {kText, kPathText, 0},  // StartupFolder
      {kBool, 1, 0},          // Meter
      {kBool, 1, 0}}},        // LoadLeveling
    // AppPool: the applications shared by the items of all configurations.
    {6, 16, 9800, 9850, false,
     {{kLong, 4, 16},          // AppId
      {kLong, 4, 17},          // Hash
      {kText, kShortName, 18}, // Name
      {kText, kPathText, 0},   // Description
      {kLong, 4, 0},           // ShowMode
      {kBool, 1, 0},           // PromptForArgs
      {kText, kPathText, 0},   // Arguments
      {kText, kPathText, 0},   // StartupFolder
      {kText, kPathText, 0},   // IconPath
      {kShort, 2, 0},          // IconIndex
      {kLong, 4, 0},           // HotKey
      {kText, kPathText, 0},   // HelpText
      {kLong, 4, 0},           // NetworkMask
      {kBool, 1, 0},           // Meter
      {kText, kPathText, 0},   // MeterID
      {kBool, 1, 0},           // LoadLeveling
      {kShort, 2, 0}}},        // Targets
    // Links: which targets belong to which application or item.
    {7, 19, 9900, 9950, false,
     {{kLong, 4, 19},   // OwnerId
      {kLong, 4, 20},   // TargetId
      {kShort, 2, 0}}},  // Type
    // Targets: the executables behind applications.
    {8, 21, 10000, 10050, false,
     {{kLong, 4, 21},         // TargetId
      {kText, kPathText, 0},  // CommandLine
      {kLong, 4, 22},         // Hash
      {kShort, 2, 0},         // Ordinal
      {kLong, 4, 0},          // Platform
      {kLong, 4, 0},          // Machine
      {kText, kPathText, 0},  // Version
      {kLong, 4, 0}}},        // ByteCount
};

// Unique keys stand on each table's own identifier and on the desktop hash; every other key
// allows duplicates.
const IndexLayout kIndexes[kIndexCatalogueSize] = {
    {1, kZdbKeyDuplicates, kZdbKeyGuid},  // Desktops.ZELOID
    {2, kZdbKeyUnique, kZdbKeyLong},      // Desktops.Id
    {3, kZdbKeyUnique, kZdbKeyLong},      // Desktops.Hash
    {4, kZdbKeyDuplicates, kZdbKeyLong},  // Policies.ConfigId
    {5, kZdbKeyUnique, kZdbKeyLong},      // Policies.PolicyId
    {6, kZdbKeyDuplicates, kZdbKeyGuid},  // Policies.Provider
    {7, kZdbKeyUnique, kZdbKeyLong},      // Rights.Id
    {8, kZdbKeyDuplicates, kZdbKeyLong},  // Rights.OwnerId
    {9, kZdbKeyDuplicates, kZdbKeyText},  // Rights.Name
    {10, kZdbKeyDuplicates, kZdbKeyLong}, // Nodes.ConfigId
    {11, kZdbKeyUnique, kZdbKeyLong},     // Nodes.Id
    {12, kZdbKeyDuplicates, kZdbKeyLong}, // Nodes.ParentId
    {13, kZdbKeyUnique, kZdbKeyLong},     // Groups.Id
    {14, kZdbKeyUnique, kZdbKeyLong},     // Items.Id
    {15, kZdbKeyDuplicates, kZdbKeyLong}, // Items.AppId
    {16, kZdbKeyUnique, kZdbKeyLong},     // AppPool.AppId
    {17, kZdbKeyDuplicates, kZdbKeyLong}, // AppPool.Hash
    {18, kZdbKeyDuplicates, kZdbKeyText}, // AppPool.Name
    {19, kZdbKeyDuplicates, kZdbKeyLong}, // Links.OwnerId
    {20, kZdbKeyDuplicates, kZdbKeyLong}, // Links.TargetId
    {21, kZdbKeyUnique, kZdbKeyLong},     // Targets.TargetId
    {22, kZdbKeyDuplicates, kZdbKeyLong}, // Targets.Hash
};

std::vector<tagSCHMFLDINFO> FieldDescriptors(const TableLayout& table) {
  std::vector<tagSCHMFLDINFO> descriptors(table.fields.size(), tagSCHMFLDINFO{});
  for (size_t i = 0; i < table.fields.size(); ++i) {
    descriptors[i].dwIndex = table.fields[i].key_index;
    descriptors[i].dwBufSize = table.fields[i].size;
    descriptors[i].dwDataLen = table.fields[i].size;
    descriptors[i].bType = table.fields[i].type;
  }
  return descriptors;
}

std::vector<tagSCHMIDX> IndexCatalogue() {
  std::vector<tagSCHMIDX> indexes(kIndexCatalogueSize, tagSCHMIDX{});
  for (DWORD i = 0; i < kIndexCatalogueSize; ++i) {
    indexes[i].wSize = kSchmIndexSize;
    indexes[i].dwNumber = kIndexes[i].number;
    indexes[i].dwOrdinal = kIndexes[i].number - 1;
    indexes[i].bKeyClass = kIndexes[i].key_class;
    indexes[i].bKeyType = kIndexes[i].key_type;
  }
  return indexes;
}

}  // namespace schema
