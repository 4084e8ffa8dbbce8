// The catalogue tables of a store file: reading them for Catalogue::Load.
#ifndef TAVOBJ_ENGINE_SQLITE_SQLITE_CATALOGUE_H_
#define TAVOBJ_ENGINE_SQLITE_SQLITE_CATALOGUE_H_

#include <sqlite3.h>

#include "engine/catalogue.h"
#include "engine/value.h"

namespace engine {

// A column of the current row as it is stored (its storage class kept), pointing into the
// statement: valid until the statement steps or resets.
ValueView SqliteColumnView(sqlite3_stmt* statement, int column);

// Reads the catalogue tables cell by cell. kZdbOk, kZdbDamaged when a catalogue table is
// missing, or the status of an SQLite failure.
WORD ReadSqliteCatalogue(sqlite3* db, CatalogueRows* rows);

}  // namespace engine

#endif  // TAVOBJ_ENGINE_SQLITE_SQLITE_CATALOGUE_H_
