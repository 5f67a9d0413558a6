# Shared helpers of the scripts that run a PostgreSQL 15 server.
PG_BIN=/usr/lib/postgresql/15/bin

# PostgreSQL refuses to run as root: as root, server commands run as the
# "postgres" account that Debian's package creates.
pg_account() {
  if [ "$(id -u)" -eq 0 ]; then echo postgres; else id -un; fi
}

# The tools run from the root folder, which the "postgres" account can enter
# wherever the caller stands.
as_pg() {
  if [ "$(id -u)" -eq 0 ]; then
    (cd / && runuser -u postgres -- "$@")
  else
    "$@"
  fi
}

port_is_free() {
  ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

free_port() {
  local p
  for p in $(shuf -i 40000-48000 -n 200); do
    if port_is_free "$p"; then echo "$p"; return 0; fi
  done
  return 1
}

# start_scratch_server DIR [server options...]: a throwaway cluster in DIR on
# a free loopback port, for the account quill_test with a random password.
# Sets SCRATCH_PORT and SCRATCH_PASSWORD; stop_scratch_server DIR ends it.
start_scratch_server() {
  local work=$1; shift
  SCRATCH_PASSWORD=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  printf '%s\n' "$SCRATCH_PASSWORD" > "$work/pw"
  chmod 700 "$work"
  [ "$(id -u)" -eq 0 ] && chown -R postgres "$work"
  as_pg "$PG_BIN/initdb" -D "$work/data" -U quill_test --auth=scram-sha-256 \
    --pwfile="$work/pw" -E UTF8 --locale=C.UTF-8 >"$work/initdb.log" 2>&1 \
    || { cat "$work/initdb.log"; return 1; }
  SCRATCH_PORT=$(free_port)
  as_pg "$PG_BIN/pg_ctl" -D "$work/data" -l "$work/server.log" -w -t 60 \
    -o "-p $SCRATCH_PORT -k $work -c listen_addresses=127.0.0.1 $*" \
    start >/dev/null || { cat "$work/server.log"; return 1; }
}

stop_scratch_server() {
  local work=$1
  if [ -f "$work/data/postmaster.pid" ]; then
    as_pg "$PG_BIN/pg_ctl" -D "$work/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
