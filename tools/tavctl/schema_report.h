// Prints the schema of a store: tables, fields with display names, types, sizes and keys, and the
// index catalogue. Returns 0 when the store opened and validates.
#ifndef TAVCTL_SCHEMA_REPORT_H_
#define TAVCTL_SCHEMA_REPORT_H_

namespace tavctl {

int PrintSchemaReport(const char* path);

}  // namespace tavctl

#endif  // TAVCTL_SCHEMA_REPORT_H_
