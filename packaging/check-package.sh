#!/usr/bin/env bash
# Checks a built package the way a household would meet it: lintian finds no
# error, apt installs it, the installed program's first start for a new user
# makes that user's data file, account-tool accepts the file, and removing the
# package leaves the file in place.  Needs root; a package of the same name
# that was installed before is removed at the end.
set -euo pipefail

deb=$(realpath "$1")
pkg=$(dpkg-deb -f "$deb" Package)
version=$(dpkg-deb -f "$deb" Version)
passed=0
failed=0
check() {  # check WHAT COMMAND...
    local what=$1; shift
    if "$@"; then passed=$((passed + 1)); echo "ok: $what"
    else failed=$((failed + 1)); echo "FAILED: $what"; fi
}

if command -v lintian >/dev/null; then
    # --fail-on error: warnings are listed but do not fail the check.
    check "lintian reports no error" lintian --fail-on error "$deb"
fi

home=$(mktemp -d)
pid=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    dpkg -s "$pkg" >/dev/null 2>&1 && DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq "$pkg" >/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
menu=/usr/share/applications/com.quorvel.Account.desktop
check "the menu entry starts an installed program" test -x "/usr/bin/$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$menu")"
check "Account --version" test "$(/usr/bin/Account --version)" = "Account $version"
check "account-tool --version" test "$(/usr/bin/account-tool --version)" = "account-tool $version"

# A new user: an empty home, no XDG folders named, a runtime folder of its own
# so that no other running copy is in the way.
mkdir -m 700 "$home/run"
data="$home/.local/share/Quorvel"
env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen \
    /usr/bin/Account >"$home/run/out.txt" 2>&1 &
pid=$!
# The first start shows the first-book wizard and waits there.
for _ in $(seq 1 300); do
    [ -f "$data/Data/db.hlx" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
sleep 0.5
check "the program is still running (first-book wizard)" kill -0 "$pid"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=
check "data file made in the user's data folder" test -f "$data/Data/db.hlx"
check "account-tool check accepts it" test "$(/usr/bin/account-tool check "$data/Data/db.hlx")" = ok
check "default sound copied" cmp -s /usr/share/"$pkg"/Music/1.mp3 "$data/Music/1.mp3"
check "nothing written beside the installed program" test ! -e /usr/bin/Data -a ! -e /usr/share/"$pkg"/Data
[ "$failed" = 0 ] || { echo "--- program output"; cat "$home/run/out.txt"; }

DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq "$pkg" >/dev/null
check "package removed" test ! -e /usr/bin/Account
check "the user's data file stays" test -f "$data/Data/db.hlx"

echo "package-check: $passed passed, $failed failed"
[ "$failed" = 0 ]
