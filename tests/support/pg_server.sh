#!/bin/sh
# A throwaway PostgreSQL server for the tests: `pg_server.sh start DIR` makes a
# cluster in DIR/data with initdb, listening only on a Unix socket in DIR, and
# starts it; `pg_server.sh stop DIR` stops it and removes DIR.  Run as root (CI),
# the server runs as the unprivileged `postgres` user.  The address of the
# server is written to DIR/address.
set -eu
action=$1
dir=$2
bin=${ACCOUNT_PG_BIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "PostgreSQL server programs not found (Debian package postgresql; make deps installs it)" >&2
  exit 1
fi
as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
case $action in
start)
  if [ -f "$dir/data/postmaster.pid" ]; then as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true; fi
  rm -rf "$dir"
  mkdir -p "$dir"
  if [ "$(id -u)" = 0 ]; then
    id postgres >/dev/null 2>&1 || { echo "the user postgres is missing (Debian package postgresql)" >&2; exit 1; }
    chown postgres "$dir"
    # The server must reach its folder: every folder above it must let it pass.
    runuser -u postgres -- test -x "$dir" || { echo "the user postgres cannot reach $dir" >&2; exit 1; }
  fi
  as_owner "$bin/initdb" -D "$dir/data" -U account --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; exit 1; }
  as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
    start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
  printf 'postgresql:///postgres?host=%s&port=5432&user=account\n' "$dir" >"$dir/address"
  cat "$dir/address"
  ;;
stop)
  if [ -f "$dir/data/postmaster.pid" ]; then as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null; fi
  rm -rf "$dir"
  ;;
*)
  echo "usage: pg_server.sh start|stop DIR" >&2
  exit 2
  ;;
esac
