#!/bin/sh
# cpmhost as a build step, the way a Makefile or a CI job calls it: one
# command from the shell, the result in the exit status. Arguments: the
# cpmhost binary and the folder of the assembled test programs.
set -u
CPMHOST=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
PROGRAMS=$2
WORK=$(mktemp -d "${TMPDIR:-/tmp}/cpmhost-shell-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# A disk with the compiler and two sources; $2 goes into the second source.
make_disk() {
    mkdir -p "$1"
    cp "$PROGRAMS/CCOMP.COM" "$1/"
    printf 'int main() { return util(); }\r\n' >"$1/MAIN.C"
    printf 'int util() { return 0; }%s\r\n' "$2" >"$1/UTIL.C"
}

# One build in directory $1; prints the status, keeps the log in $1.log.
build() {
    (cd "$1" && "$CPMHOST" ccomp main.c util.c </dev/null >"$1.log" 2>&1)
    echo $?
}

# A clean compile and link: status 0 and the output, both sources in turn.
make_disk "$WORK/good" ""
status=$(build "$WORK/good")
[ "$status" = 0 ] || fail "a clean build gave status $status"
[ -f "$WORK/good/MAIN.OUT" ] || fail "a clean build left no MAIN.OUT"
head -c 31 "$WORK/good/MAIN.OUT" | grep -q 'int main' || fail "MAIN.OUT does not start with MAIN.C"
grep -q 'compiling UTIL' "$WORK/good.log" || fail "the log does not show the second source"

# A syntax error: non-zero, and no output left behind.
make_disk "$WORK/bad" "@"
status=$(build "$WORK/bad")
[ "$status" != 0 ] || fail "a build with an error gave status 0"
[ ! -f "$WORK/bad/MAIN.OUT" ] || fail "a failed build left MAIN.OUT"

# A program that is not there.
mkdir -p "$WORK/none"
(cd "$WORK/none" && "$CPMHOST" nosuch </dev/null >/dev/null 2>&1)
status=$?
[ "$status" != 0 ] || fail "a missing program gave status 0"

# Eight builds at once in directories of their own give the same results.
i=1
while [ $i -le 8 ]; do
    make_disk "$WORK/par$i" ""
    (build "$WORK/par$i" >"$WORK/par$i.status") &
    i=$((i + 1))
done
wait
i=1
while [ $i -le 8 ]; do
    [ "$(cat "$WORK/par$i.status")" = 0 ] || fail "parallel build $i gave status $(cat "$WORK/par$i.status")"
    cmp -s "$WORK/good/MAIN.OUT" "$WORK/par$i/MAIN.OUT" || fail "parallel build $i made another MAIN.OUT"
    cmp -s "$WORK/good.log" "$WORK/par$i.log" || fail "parallel build $i wrote another log"
    i=$((i + 1))
done

[ $failures = 0 ] && echo "all build steps behave"
exit $((failures != 0))
