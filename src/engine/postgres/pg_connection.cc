/*
 * Wraps libpq for the backend. Result owns one PGresult and reads binary-format columns:
 * big-endian integers and floats, raw bytes and one-byte booleans. Parameters builds the parallel
 * type, value, length and format arrays that libpq takes, with every parameter in binary.
 * Connection opens the server connection and runs plain, parameterised and prepared statements,
 * always asking for binary results, which is what the Result readers expect. Each failed statement
 * is turned into an engine status through its SQLSTATE, or through the connection's state when
 * that is lost.
 */
#include "engine/postgres/pg_connection.h"

#include <endian.h>

#include <cstring>

#include "tavobj/engine/status.h"

namespace engine {
namespace postgres {

namespace {

// libpq's format code for binary, used for both parameters and results.
constexpr int kBinary = 1;

// Installed as the notice processor, so the server's notices and warnings are dropped instead of
// printed by libpq.
void DropNotice(void*, const char*) {}

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

// The self-move check keeps the held result from being cleared and then taken back as a dangling
// pointer.
Result& Result::operator=(Result&& other) noexcept {
  if (this != &other) {
    PQclear(result_);
    result_ = other.result_;
    other.result_ = nullptr;
  }
  return *this;
}

// Checks the column count, then each column's type and binary format; a null result never matches.
bool Result::HasColumns(const Oid* types, int count) const {
  if (!result_ || PQnfields(result_) != count) return false;
  for (int column = 0; column < count; ++column) {
    if (PQftype(result_, column) != types[column] || PQfformat(result_, column) != kBinary) return false;
  }
  return true;
}

// A null or a value that is not 8 bytes reads as 0, so only IsNull tells a stored 0 from a null.
// For example, the bytes 00 00 00 00 00 00 00 2A read as 42.
std::int64_t Result::Integer(int row, int column) const {
  if (IsNull(row, column) || PQgetlength(result_, row, column) != 8) return 0;
  std::uint64_t value;
  std::memcpy(&value, PQgetvalue(result_, row, column), sizeof value);
  return static_cast<std::int64_t>(be64toh(value));
}

float Result::Real(int row, int column) const {
  if (IsNull(row, column) || PQgetlength(result_, row, column) != 4) return 0;
  std::uint32_t bits;
  std::memcpy(&bits, PQgetvalue(result_, row, column), sizeof bits);
  bits = be32toh(bits);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A null gives nullptr with size 0, while an empty non-null value gives a pointer with size 0. The
// pointer lives only as long as this Result holds its PGresult.
const char* Result::Bytes(int row, int column, size_t* size) const {
  *size = 0;
  if (IsNull(row, column)) return nullptr;
  int length = PQgetlength(result_, row, column);
  *size = length > 0 ? static_cast<size_t>(length) : 0;
  return PQgetvalue(result_, row, column);
}

bool Result::Boolean(int row, int column) const {
  return !IsNull(row, column) && PQgetlength(result_, row, column) == 1 && PQgetvalue(result_, row, column)[0] != 0;
}

void Parameters::Clear() {
  types_.clear();
  lengths_.clear();
  formats_.clear();
  external_.clear();
  offsets_.clear();
  storage_.clear();
}

// A copied value is kept as an offset into storage_ rather than a pointer, because appending may
// move the buffer; a nullptr in external_ marks it as copied. A value that is not copied must
// outlive the statement's run.
void Parameters::Add(Oid type, const void* data, size_t size, bool copy) {
  types_.push_back(type);
  lengths_.push_back(static_cast<int>(size));
  formats_.push_back(kBinary);
  if (copy) {
    offsets_.push_back(storage_.size());
    storage_.append(static_cast<const char*>(data), size);
    external_.push_back(nullptr);
  } else {
    offsets_.push_back(0);
    // libpq reads no byte of a zero-length value, but wants a pointer all the same.
    external_.push_back(size ? static_cast<const char*>(data) : "");
  }
}

void Parameters::AddInteger(std::int64_t value) {
  std::uint64_t network = htobe64(static_cast<std::uint64_t>(value));
  Add(kInt8Oid, &network, sizeof network, true);
}

void Parameters::AddReal(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  bits = htobe32(bits);
  Add(kFloat4Oid, &bits, sizeof bits, true);
}

// Byte strings are passed in place, not copied, so the caller keeps `data` alive until the
// statement has run.
void Parameters::AddBytes(const void* data, size_t size) { Add(kByteaOid, data, size, false); }

void Parameters::AddText(const std::string& text) { Add(kTextOid, text.data(), text.size(), true); }

// The pointers are rebuilt on every call from the current buffer, so this must be called after the
// last Add.
const char* const* Parameters::values() {
  pointers_.resize(external_.size());
  for (size_t i = 0; i < external_.size(); ++i) {
    pointers_[i] = external_[i] ? external_[i] : storage_.data() + offsets_[i];
  }
  return pointers_.data();
}

// expand_dbname is 1, so `conninfo` may be a URI or a key=value string.
WORD Connection::Open(const std::string& conninfo) {
  Close();
  // Later keywords override earlier ones, so the URI's own connect_timeout wins over ours.
  const char* keywords[] = {"connect_timeout", "dbname", nullptr};
  const char* values[] = {"10", conninfo.c_str(), nullptr};
  conn_ = PQconnectdbParams(keywords, values, 1);
  // A failed connect can still return an object in a bad state; Close frees it.
  if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
    Close();
    return kZdbCannotOpen;
  }
  PQsetNoticeProcessor(conn_, DropNotice, nullptr);
  return kZdbOk;
}

void Connection::Close() {
  if (conn_) PQfinish(conn_);
  conn_ = nullptr;
}

bool Connection::lost() const { return !conn_ || PQstatus(conn_) == CONNECTION_BAD; }

PGTransactionStatusType Connection::transaction_status() const {
  return conn_ ? PQtransactionStatus(conn_) : PQTRANS_UNKNOWN;
}

// Wrapping `raw` in a Result at once frees it even when the caller wants no result. A null `raw`
// counts as a fatal error.
WORD Connection::Finish(PGresult* raw, Result* result) {
  Result owned(raw);
  ExecStatusType status = raw ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
  WORD engine_status =
      status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK ? kZdbOk : StatusOf(raw);
  if (result) *result = std::move(owned);
  return engine_status;
}

WORD Connection::Exec(const char* sql, Result* result) {
  if (lost()) return kZdbConnectionLost;
  return Finish(PQexec(conn_, sql), result);
}

WORD Connection::Run(const std::string& sql, Parameters& parameters, Result* result) {
  if (lost()) return kZdbConnectionLost;
  return Finish(PQexecParams(conn_, sql.c_str(), parameters.count(), parameters.types(), parameters.values(),
                             parameters.lengths(), parameters.formats(), kBinary),
                result);
}

WORD Connection::Prepare(const std::string& name, const std::string& sql, const Parameters& parameters) {
  if (lost()) return kZdbConnectionLost;
  return Finish(PQprepare(conn_, name.c_str(), sql.c_str(), parameters.count(), parameters.types()), nullptr);
}

WORD Connection::RunPrepared(const std::string& name, Parameters& parameters, Result* result) {
  if (lost()) return kZdbConnectionLost;
  return Finish(PQexecPrepared(conn_, name.c_str(), parameters.count(), parameters.values(), parameters.lengths(),
                               parameters.formats(), kBinary),
                result);
}

// A lost connection takes precedence over any SQLSTATE; a failure without one is an I/O error.
WORD Connection::StatusOf(const PGresult* result) const {
  if (lost()) return kZdbConnectionLost;
  const char* sqlstate = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  return sqlstate ? StatusFromSqlState(sqlstate) : kZdbIoError;
}

// Exact codes are tested before the class prefixes they fall under: "42501" gives kZdbReadOnly,
// while "42P01", a missing table, reaches the "42" test and gives kZdbDamaged.
WORD StatusFromSqlState(const char* sqlstate) {
  if (StartsWith(sqlstate, "08") || StartsWith(sqlstate, "57P")) return kZdbConnectionLost;  // gone, shut down
  if (std::strcmp(sqlstate, "55P03") == 0 || std::strcmp(sqlstate, "40P01") == 0 ||
      std::strcmp(sqlstate, "40001") == 0) {
    return kZdbBusy;  // lock wait ran out, deadlock, serialisation
  }
  if (std::strcmp(sqlstate, "23505") == 0) return kZdbDuplicateKey;
  if (std::strcmp(sqlstate, "25006") == 0) return kZdbReadOnlyMedium;  // the server takes no writes
  if (std::strcmp(sqlstate, "25P02") == 0) return kZdbCommitFailed;    // the transaction failed before
  if (std::strcmp(sqlstate, "53100") == 0) return kZdbDiskFull;
  if (std::strcmp(sqlstate, "54000") == 0) return kZdbBadArgument;  // a value over the server's limits
  if (std::strcmp(sqlstate, "42501") == 0) return kZdbReadOnly;     // the role may not write the store
  if (StartsWith(sqlstate, "42") || StartsWith(sqlstate, "XX00")) return kZdbDamaged;  // missing tables, corruption
  if (StartsWith(sqlstate, "28") || std::strcmp(sqlstate, "3D000") == 0) return kZdbCannotOpen;
  return kZdbIoError;
}

}  // namespace postgres
}  // namespace engine
