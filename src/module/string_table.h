// The library's own string table: every text that the library loads by numeric id (store and table
// names, field names, group names, messages, platform words, report labels).
//
// The resource module of the library itself serves this table; a text lookup by id searches it first
// and then the modules that callers register in the resource module list.
//
// Contract: entries are in ascending id order with no duplicate ids, so a lookup may search the table
// by bisection; every id lies in 9000..12078; every text is a non-null, NUL-terminated 8-bit string
// with static storage duration, owned by the table. Texts are byte-exact, including line ends and
// printf placeholders, because stored names and written reports depend on them.
#ifndef TAVOBJ_MODULE_STRING_TABLE_H_
#define TAVOBJ_MODULE_STRING_TABLE_H_

namespace module {

struct StringResource {
  unsigned id;
  const char* text;
};

extern const StringResource kModuleStrings[];
extern const int kModuleStringCount;

}  // namespace module

#endif  // TAVOBJ_MODULE_STRING_TABLE_H_
