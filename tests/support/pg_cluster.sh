#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests: owned by an unprivileged user, listening only on a
# Unix socket in a private folder (no TCP port), with trust authentication for that socket alone
# and one role with a password for the tests of credentials.
#
#   pg_cluster.sh run COMMAND [ARGS...]   start a cluster in a new temporary folder, run COMMAND with
#                                         TAVOBJ_TEST_PG_URI naming its test database (and
#                                         TAVOBJ_TEST_PG_PASSWORD_URI the same database for a role
#                                         that logs in with the password the URI holds), stop the
#                                         cluster and remove the folder; COMMAND's exit status
#   pg_cluster.sh start FOLDER            make (first time) and start a cluster in FOLDER; prints the
#                                         URI of its test database
#   pg_cluster.sh stop FOLDER             stop the cluster of FOLDER (fast shutdown)
#
# The server binaries are Debian's (package postgresql), found under /usr/lib/postgresql.
set -euo pipefail

readonly port=5432            # only names the socket file inside FOLDER: no TCP listener
readonly role=tavobj          # superuser of the cluster, trusted on the private socket
readonly database=tavobj_test
readonly password_role=tavobj_pw   # a role that must give its password (tests of credentials)
readonly password_secret=cluster-secret-7

bindir() {
  local found
  found=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
  if [ -z "$found" ] || [ ! -x "$found/initdb" ]; then
    echo "pg_cluster: no PostgreSQL server under /usr/lib/postgresql (apt-get install postgresql)" >&2
    exit 1
  fi
  echo "$found"
}

# The server refuses to run as root: as root, run it as the postgres account of the package, else
# as nobody.
owner() {
  if [ "$(id -u)" != 0 ]; then
    id -un
  elif id postgres >/dev/null 2>&1; then
    echo postgres
  else
    echo nobody
  fi
}

as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u "$(owner)" -- "$@"; else "$@"; fi
}

uri() {
  echo "postgresql:///$database?host=$1&port=$port&user=$role"
}

# The same database for the role that must give its password, with the password in the URI.
password_uri() {
  echo "postgresql://$password_role:$password_secret@/$database?host=$1&port=$port"
}

start() {
  local folder bin
  folder=$(cd "$1" && pwd)
  bin=$(bindir)
  if [ "$(id -u)" = 0 ]; then chown "$(owner)" "$folder"; fi
  chmod 700 "$folder"
  if [ ! -d "$folder/data" ]; then
    as_owner "$bin/initdb" -D "$folder/data" -U "$role" -A trust -E UTF8 --locale=C --no-sync >"$folder/initdb.log"
    # Only the private socket: trust for the cluster's own role, a password for the other one.
    printf 'local all %s scram-sha-256\nlocal all all trust\n' "$password_role" | as_owner tee "$folder/data/pg_hba.conf" >/dev/null
  fi
  as_owner "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 \
    -o "-k $folder -p $port -c listen_addresses= -c fsync=off -c full_page_writes=off -c max_connections=60" \
    start >/dev/null
  if ! "$bin/psql" -X -q -h "$folder" -p "$port" -U "$role" -d postgres -tAc \
      "SELECT 1 FROM pg_database WHERE datname = '$database'" | grep -q 1; then
    "$bin/psql" -X -q -h "$folder" -p "$port" -U "$role" -d postgres -v ON_ERROR_STOP=1 \
      -c "CREATE DATABASE $database" \
      -c "CREATE ROLE $password_role LOGIN PASSWORD '$password_secret'" \
      -c "GRANT ALL ON DATABASE $database TO $password_role" >/dev/null
    "$bin/psql" -X -q -h "$folder" -p "$port" -U "$role" -d "$database" -v ON_ERROR_STOP=1 \
      -c "GRANT ALL ON SCHEMA public TO $password_role" >/dev/null
  fi
  uri "$folder"
}

stop() {
  local folder
  folder=$(cd "$1" && pwd)
  if [ -f "$folder/data/postmaster.pid" ]; then
    as_owner "$(bindir)/pg_ctl" -D "$folder/data" -m fast -w -t 60 stop >/dev/null
  fi
}

case "${1:-}" in
  start)
    [ $# -eq 2 ] || { echo "usage: $0 start FOLDER" >&2; exit 2; }
    start "$2"
    ;;
  stop)
    [ $# -eq 2 ] || { echo "usage: $0 stop FOLDER" >&2; exit 2; }
    stop "$2"
    ;;
  run)
    shift
    [ $# -ge 1 ] || { echo "usage: $0 run COMMAND [ARGS...]" >&2; exit 2; }
    folder=$(mktemp -d "${TMPDIR:-/tmp}/tavobj-pg.XXXXXX")
    trap 'stop "$folder" || true; rm -rf "$folder"' EXIT
    TAVOBJ_TEST_PG_URI=$(start "$folder")
    TAVOBJ_TEST_PG_PASSWORD_URI=$(password_uri "$folder")
    export TAVOBJ_TEST_PG_URI TAVOBJ_TEST_PG_PASSWORD_URI
    echo "pg_cluster: test server at $TAVOBJ_TEST_PG_URI" >&2
    status=0
    "$@" || status=$?
    exit "$status"
    ;;
  *)
    echo "usage: $0 run COMMAND [ARGS...] | start FOLDER | stop FOLDER" >&2
    exit 2
    ;;
esac
