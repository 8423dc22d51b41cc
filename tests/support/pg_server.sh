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
# Removes DIR, and the folder in /tmp it points to when it is a link.
remove() {
  if [ -L "$dir" ]; then rm -rf "$(readlink "$dir")"; rm -f "$dir"; else rm -rf "$dir"; fi
}
as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}
case $action in
start)
  if [ -f "$dir/data/postmaster.pid" ]; then as_owner "$bin/pg_ctl" -D "$(readlink -f "$dir")/data" -m immediate stop >/dev/null 2>&1 || true; fi
  remove
  mkdir -p "$dir"
  if [ "$(id -u)" = 0 ]; then
    id postgres >/dev/null 2>&1 || { echo "the user postgres is missing (Debian package postgresql)" >&2; exit 1; }
    chown postgres "$dir"
    # The server must reach its folder.  Below a private home it cannot: the
    # cluster then lives in a private folder of /tmp, and DIR points to it.
    if ! runuser -u postgres -- test -x "$dir"; then
      rmdir "$dir"
      real=$(mktemp -d /tmp/account-pg.XXXXXX)
      chown postgres "$real"
      ln -s "$real" "$dir"
    fi
  fi
  real=$(readlink -f "$dir")
  as_owner "$bin/initdb" -D "$real/data" -U account --auth=trust -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 ||
    { cat "$dir/initdb.log" >&2; exit 1; }
  as_owner "$bin/pg_ctl" -D "$real/data" -l "$real/server.log" -w -t 60 \
    -o "-c listen_addresses='' -c unix_socket_directories='$real' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
    start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
  printf 'postgresql:///postgres?host=%s&port=5432&user=account\n' "$dir" >"$dir/address"
  cat "$dir/address"
  ;;
restart)
  # A server restart under running programs (their connections break).
  as_owner "$bin/pg_ctl" -D "$(readlink -f "$dir")/data" -m fast -w -t 60 restart >/dev/null
  ;;
stop)
  if [ -f "$dir/data/postmaster.pid" ]; then as_owner "$bin/pg_ctl" -D "$(readlink -f "$dir")/data" -m fast -w stop >/dev/null; fi
  remove
  ;;
*)
  echo "usage: pg_server.sh start|restart|stop DIR" >&2
  exit 2
  ;;
esac
