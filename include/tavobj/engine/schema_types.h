// The records through which tables are described to the record-store engine and fields are
// described back: the table entry record, the field and index descriptors, the field information
// record, and the field type codes.
//
// Members keep the order and values of the engine's documented layout; pointer members are native
// pointers, so sizeof() differs from the documented byte sizes, which are kept as constants where
// a caller passes them as values (record size 110, descriptor size 32, field record size 64).
#ifndef TAVOBJ_ENGINE_SCHEMA_TYPES_H_
#define TAVOBJ_ENGINE_SCHEMA_TYPES_H_

#include "tavobj/platform/types.h"

// Field type codes.
constexpr BYTE kZdbTypeText0 = 0;      // NUL-terminated text (same as 1)
constexpr BYTE kZdbTypeText = 1;       // NUL-terminated text; the size counts the terminator
constexpr BYTE kZdbTypeBytes = 3;      // byte block of fixed length
constexpr BYTE kZdbTypeVarBytes = 4;   // byte block whose data length may be shorter than its size
constexpr BYTE kZdbTypeLong = 7;       // 32-bit integer (stored and ordered as unsigned)
constexpr BYTE kZdbTypeShort = 8;      // 16-bit integer (stored and ordered as unsigned)
constexpr BYTE kZdbTypeFloat = 9;      // 32-bit float
constexpr BYTE kZdbTypeDate = 12;      // 8-byte date and time
constexpr BYTE kZdbTypeGuid = 17;      // 16-byte identifier
constexpr BYTE kZdbTypeBool = 18;      // 1-byte boolean

// Field flag bits.
constexpr BYTE kZdbFieldReadOnly = 0x01;
constexpr BYTE kZdbFieldHidden = 0x02;

// Index key classes and key types.
constexpr BYTE kZdbKeyUnique = 1;      // class 1: no two records share a key value
constexpr BYTE kZdbKeyDuplicates = 2;  // class 2: equal keys allowed, in record-position order
constexpr BYTE kZdbKeyText = 2;        // key type: text field
constexpr BYTE kZdbKeyGuid = 3;        // key type: 16-byte identifier field
constexpr BYTE kZdbKeyLong = 6;        // key type: 32-bit (or 16-bit) integer field

// Documented sizes that callers pass as values.
constexpr WORD kSchmTableEntrySize = 110;
constexpr DWORD kSchmFieldInfoSize = 32;
constexpr WORD kSchmIndexSize = 20;
constexpr DWORD kSchmFieldRecordSize = 64;

// Field descriptor: one per field, in field order. In a table definition the buffer is null and
// the data length equals the buffer size; the engine hands the same layout back for its own live
// buffers (see tagSCHMFLDREC), where lpBuffer points at the field's value buffer.
struct tagSCHMFLDINFO {
  DWORD dwIndex;      // number of the index whose key is this field; 0 when none
  DWORD dwReserved1;  // zero
  DWORD dwBufSize;    // buffer size in bytes
  DWORD dwDataLen;    // data length (type 4: the bytes in use; others: the buffer size)
  BYTE* lpBuffer;     // value buffer; null in a definition
  DWORD dwReserved2;  // zero
  BYTE bType;         // type code (kZdbType*)
  BYTE bFlags;        // kZdbFieldReadOnly | kZdbFieldHidden
  BYTE reserved3[6];  // zero
};
typedef tagSCHMFLDINFO SCHMFLDINFO;

// Index descriptor. Index numbers are global to the store; one catalogue of all indexes goes with
// the first table that is defined, and each key field names its index in its descriptor.
struct tagSCHMIDX {
  WORD wSize;           // kSchmIndexSize
  DWORD dwNumber;       // index number, from 1
  DWORD dwOrdinal;      // index number - 1
  BYTE bKeyClass;       // kZdbKeyUnique or kZdbKeyDuplicates
  BYTE bKeyType;        // kZdbKeyText, kZdbKeyGuid or kZdbKeyLong
  DWORD dwReserved1;    // zero
  WORD wReserved2;      // zero
  WORD wReserved3;      // zero
};
typedef tagSCHMIDX SCHMIDX;

// Table entry record, passed to SchmAddTableEntry. The engine copies what it needs; the caller
// keeps ownership of every buffer and array.
//
// A name block holds the names of fields 0 to count-1 in field order, each followed by a NUL,
// then two more zero bytes; its size is 2 plus, for each name, its length plus 1.
struct tagSCHMTBLENTRY {
  WORD wRecordSize;               // kSchmTableEntrySize
  DWORD dwTableNumber;            // 1 to 65535, unique in the store
  char* lpszTableName;            // table name in a 260-byte buffer
  char* lpFieldNames;             // field name block
  DWORD dwFieldNamesSize;         // size of the field name block in bytes
  char* lpszDisplayName;          // display name in a 260-byte buffer
  char* lpFieldDisplayNames;      // field display name block; null: the field names are used
  DWORD dwFieldDisplayNamesSize;  // size of the display name block in bytes
  DWORD dwNumFields;              // field count
  DWORD dwNumIndexes;             // index descriptor count
  BYTE reserved1[16];             // zero
  DWORD dwFieldInfoSize;          // kSchmFieldInfoSize
  tagSCHMFLDINFO* lpFields;       // dwNumFields descriptors
  tagSCHMIDX* lpIndexes;          // dwNumIndexes descriptors; null when the count is 0
  BYTE reserved2[44];             // zero
};
typedef tagSCHMTBLENTRY SCHMTBLENTRY;

// Field information record, filled by SchmGetFieldInfo. An empty record is all zero. The pointers
// point into the engine and stay valid until the cursor that filled the record is closed.
struct tagSCHMFLDREC {
  DWORD dwFieldNumber;          // field number, from 0
  const char* lpszName;         // field name, NUL-terminated
  const char* lpszDisplayName;  // field display name, NUL-terminated
  tagSCHMFLDINFO* lpField;      // the field's live descriptor inside the cursor
  BYTE reserved[48];            // zero
};
typedef tagSCHMFLDREC SCHMFLDREC;

// A list of field names, one per field, for SchmLoadStrings; a null entry is an empty name.
typedef const char* const* SCHMFLDSTRS;

#endif  // TAVOBJ_ENGINE_SCHEMA_TYPES_H_
