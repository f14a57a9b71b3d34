#!/bin/sh
# zvds serve --prologix as a user runs it: on a pseudo-terminal and on a TCP
# port the first line says where, standard error how to read it; zvds read
# through it gives the in-process bench's samples; SIGINT (Ctrl-C) ends it
# with 130; wrong combinations of options are usage errors (2).
# Usage: serve_test.sh ZVDS
set -u
zvds=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

serve() {  # the link's options; sets `server` and `where`
  "$zvds" serve --prologix "$@" >"$work/serve.out" 2>"$work/serve.err" &
  server=$!
  where=""
  for _ in $(seq 100); do
    where=$(head -n 1 "$work/serve.out")
    [ -n "$where" ] && break
    sleep 0.05
  done
}

"$zvds" read tds300 DEV5 CH1 --sim -o "$work/sim.csv" >/dev/null 2>&1 || fail "the in-process read"
cut -d, -f1,3- "$work/sim.csv" >"$work/expected"
for link in "--pty" "--tcp 0"; do
  # shellcheck disable=SC2086
  serve $link
  if [ -z "$where" ]; then
    fail "serve --prologix $link printed nothing"
    cat "$work/serve.err"
    kill "$server" 2>/dev/null
    continue
  fi
  grep -qF "ZVDS_PROLOGIX=$where zvds read" "$work/serve.err" ||
    fail "serve --prologix $link does not say how to read it"
  ZVDS_PROLOGIX=$where "$zvds" read tds300 DEV5 CH1 --visa prologix -o "$work/adapter.csv" \
    >/dev/null 2>"$work/read.err" || { fail "a read through $where"; cat "$work/read.err"; }
  cut -d, -f1,3- "$work/adapter.csv" | cmp -s - "$work/expected" ||
    fail "the samples through $where differ from the bench's"
  kill -INT "$server"
  wait "$server"
  status=$?
  [ "$status" = 130 ] || fail "serve --prologix $link ended with $status after SIGINT, not 130"
done
for options in "" "DEV1 --pty" "--pty --tcp 0" "--terminator crlf --pty" "--tcp 70000"; do
  # shellcheck disable=SC2086
  "$zvds" serve --prologix $options >/dev/null 2>&1
  status=$?
  [ "$status" = 2 ] || fail "serve --prologix $options: status $status, not 2"
done
"$zvds" serve --tcp 0 >/dev/null 2>&1
status=$?
[ "$status" = 2 ] || fail "serve --tcp 0 without --prologix: status $status, not 2"
[ "$failed" = 0 ] && echo "serve --prologix in order"
exit "$failed"
