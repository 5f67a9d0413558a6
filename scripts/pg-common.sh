# Shared helpers of the scripts that run a PostgreSQL 15 server.
PG_BIN=/usr/lib/postgresql/15/bin

# PostgreSQL refuses to run as root: as root, server commands run as the
# "postgres" account that Debian's package creates.
pg_account() {
  if [ "$(id -u)" -eq 0 ]; then echo postgres; else id -un; fi
}

as_pg() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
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
