#!/usr/bin/env bash
# Provisions the embedded default installation when it is not there yet:
# an installation root holding pgsql/bin (links to Debian's PostgreSQL 15
# tools), the installation settings, and pgdata, a cluster on 127.0.0.1
# port 5433 with the role "quillmark_user" and the database "quillmark_db"
# with its schema and first administrator account.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/pg-common.sh

if [ "$(id -u)" -eq 0 ]; then default_root=/opt/Quillmark; else default_root="$HOME/.local/opt/Quillmark"; fi
root="${QUILLMARK_ROOT:-$default_root}"
export QUILLMARK_ROOT="$root"
account=$(pg_account)

mkdir -p "$root/pgsql/bin" "$root/run"
for tool in pg_ctl pg_dump psql pg_isready initdb; do
  ln -sfn "$PG_BIN/$tool" "$root/pgsql/bin/$tool"
done
if [ ! -f "$root/quillmark.ini" ]; then
  install -m 600 packaging/quillmark.ini "$root/quillmark.ini"
fi
db_password=$(sed -n 's/^default_password=//p' "$root/quillmark.ini" | head -n 1)

if [ ! -f "$root/pgdata/PG_VERSION" ]; then
  echo "Creating the database cluster in $root/pgdata"
  mkdir -p "$root/pgdata"
  chmod 755 "$root"
  chown "$account" "$root/pgdata" "$root/run"
  chmod 700 "$root/pgdata"
  as_pg "$PG_BIN/initdb" -D "$root/pgdata" --auth-host=scram-sha-256 --auth-local=peer \
    -E UTF8 --locale=C.UTF-8 >/dev/null
  as_pg tee -a "$root/pgdata/postgresql.conf" >/dev/null <<CONF

# Quillmark: local server on the loopback address only.
port = 5433
listen_addresses = '127.0.0.1'
unix_socket_directories = '$root/run'
password_encryption = scram-sha-256
CONF
fi

if ! as_pg "$PG_BIN/pg_ctl" -D "$root/pgdata" status >/dev/null 2>&1; then
  as_pg "$PG_BIN/pg_ctl" -D "$root/pgdata" -l "$root/pgdata/server.log" -w -t 60 start >/dev/null
fi

psql_su() { as_pg "$PG_BIN/psql" -h "$root/run" -p 5433 -d postgres -v ON_ERROR_STOP=1 -qtA "$@"; }
if [ -z "$(psql_su -c "SELECT 1 FROM pg_roles WHERE rolname = 'quillmark_user'")" ]; then
  psql_su -v pw="$db_password" <<'SQL'
CREATE ROLE quillmark_user LOGIN CREATEDB PASSWORD :'pw';
SQL
fi
if [ -z "$(psql_su -c "SELECT 1 FROM pg_database WHERE datname = 'quillmark_db'")" ]; then
  psql_su -c "CREATE DATABASE quillmark_db OWNER quillmark_user ENCODING 'UTF8'"
fi

build/default/src/quillmark-admin provision
