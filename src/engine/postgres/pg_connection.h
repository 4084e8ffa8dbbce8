// A thin layer over libpq for the PostgreSQL backend: one connection, its prepared statements,
// parameters and results in libpq's binary format, and the engine status of every failure.
//
// Every value goes to the server as a bound parameter; SQL text is built only from numbers and
// from names that the backend has checked (see pg_sql.h).
#ifndef TAVOBJ_ENGINE_POSTGRES_PG_CONNECTION_H_
#define TAVOBJ_ENGINE_POSTGRES_PG_CONNECTION_H_

#include <libpq-fe.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tavobj/platform/types.h"

namespace engine {
namespace postgres {

// Type oids of the server's built-in types (fixed by the server's catalogue).
constexpr Oid kBoolOid = 16;
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kTextOid = 25;
constexpr Oid kFloat4Oid = 700;

// Owns one PGresult.
class Result {
 public:
  Result() = default;
  explicit Result(PGresult* result) : result_(result) {}
  ~Result() { PQclear(result_); }
  Result(Result&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
  Result& operator=(Result&& other) noexcept;
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;

  PGresult* get() const { return result_; }
  int rows() const { return result_ ? PQntuples(result_) : 0; }
  bool IsNull(int row, int column) const { return PQgetisnull(result_, row, column) != 0; }
  // Checks that the result has `count` columns of the given types: results are read in binary
  // form, so a column of another type (an altered table) must not be decoded as this one.
  bool HasColumns(const Oid* types, int count) const;

  // Values of a binary result. A null reads as 0 or as no bytes; HasColumns makes sure that the
  // column has the type, and each getter checks the value's length.
  std::int64_t Integer(int row, int column) const;  // int8
  float Real(int row, int column) const;            // float4
  // bytea or text: the bytes and their count, valid while the result lives.
  const char* Bytes(int row, int column, size_t* size) const;
  bool Boolean(int row, int column) const;

 private:
  PGresult* result_ = nullptr;
};

// The parameters of one statement, in binary form. Byte values point at the caller's memory,
// which must stay as it is until the statement has run.
class Parameters {
 public:
  void Clear();
  void AddInteger(std::int64_t value);                 // int8
  void AddReal(float value);                           // float4
  void AddBytes(const void* data, size_t size);        // bytea
  void AddText(const std::string& text);               // text (copied)
  int count() const { return static_cast<int>(lengths_.size()); }
  const Oid* types() const { return types_.data(); }

  // Pointers for libpq, valid until the next Add or Clear.
  const char* const* values();
  const int* lengths() const { return lengths_.data(); }
  const int* formats() const { return formats_.data(); }

 private:
  void Add(Oid type, const void* data, size_t size, bool copy);

  std::vector<Oid> types_;
  std::vector<int> lengths_;
  std::vector<int> formats_;
  std::vector<const char*> external_;  // caller's bytes; null for values held in storage_
  std::vector<size_t> offsets_;        // where a copied value starts in storage_
  std::string storage_;
  std::vector<const char*> pointers_;
};

// One connection to the server. Not copyable; closes on destruction.
class Connection {
 public:
  Connection() = default;
  ~Connection() { Close(); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Connects with a conninfo URI. connect_timeout defaults to 10 seconds unless the URI sets it;
  // server notices are dropped (nothing is printed). kZdbOk, or kZdbCannotOpen.
  WORD Open(const std::string& conninfo);
  void Close();
  bool is_open() const { return conn_ != nullptr; }
  // True once the server has gone away: every call then reports kZdbConnectionLost.
  bool lost() const;
  // The transaction state: idle, in a transaction, or in a failed one (libpq's view).
  PGTransactionStatusType transaction_status() const;

  // Runs SQL without parameters (transaction control, DDL; may hold several statements).
  WORD Exec(const char* sql, Result* result = nullptr);
  // Runs SQL once with parameters; the result in binary form.
  WORD Run(const std::string& sql, Parameters& parameters, Result* result);
  // Prepares `sql` as `name` on this connection, with the parameter types of `parameters`.
  WORD Prepare(const std::string& name, const std::string& sql, const Parameters& parameters);
  // Runs the statement prepared as `name`; the result in binary form.
  WORD RunPrepared(const std::string& name, Parameters& parameters, Result* result);

  // The status of a failed result (or of a missing one), from its SQLSTATE and the connection.
  WORD StatusOf(const PGresult* result) const;

 private:
  WORD Finish(PGresult* raw, Result* result);

  PGconn* conn_ = nullptr;
};

// The engine status for an SQLSTATE (five characters), for a statement that failed.
WORD StatusFromSqlState(const char* sqlstate);

}  // namespace postgres
}  // namespace engine

#endif  // TAVOBJ_ENGINE_POSTGRES_PG_CONNECTION_H_
