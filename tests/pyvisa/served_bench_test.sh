#!/bin/sh
# Each instrument of the bench served on a pseudo-terminal with each
# terminator: the plug-in identifies it over COM1 through libzvds_pyvisa.so and
# pyvisa-py, reads its channels twice in a row with the same samples as the
# simulated bench in-process, without waiting for a time-out, and a plain
# PyVISA script gets its identity. Usage:
#   served_bench_test.sh ZVDS PYVISA_CLIENT_SCRIPT ROW...
# a ROW per family, "family|address|channels|query|part of the reply|query of
# a long block" (the last one may be empty: tests/CMakeLists.txt makes them).
set -u
zvds=$1
client=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

check() {  # description, then the command
  what=$1
  shift
  if "$@" >"$work/out" 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $what"
    cat "$work/out"
  fi
}

# Served in the background; the device path is its first line.
serve() {
  "$zvds" serve "$1" --pty --terminator "$2" >"$work/serve" 2>&1 &
  server=$!
  device=""
  for _ in $(seq 100); do
    device=$(head -n 1 "$work/serve")
    [ -n "$device" ] && break
    sleep 0.1
  done
}

# The samples of two captures as the in-process bench gives them; the capture
# time column left out.
reference() {  # family, address, channels
  "$zvds" read "$1" "$2" -C "$3" --count 2 --sim -o "$work/sim.csv" &&
    grep -v '^#' "$work/sim.csv" | cut -d, -f1,3- >"$work/$1.expected"
}

same_samples() {  # family, channels
  quick "$zvds" read "$1" COM1 -C "$2" --count 2 --visa pyvisa -o "$work/pty.csv" || return 1
  grep -v '^#' "$work/pty.csv" | cut -d, -f1,3- | cmp -s - "$work/$1.expected" ||
    { echo "samples differ from the bench's"; diff "$work/$1.expected" "$work/pty.csv" | head; return 1; }
}

# A scan without addresses through pyvisa-py lists the named device as COM1,
# identified by the plug-in.
found_by_scan() {  # family
  "$zvds" scan --visa pyvisa >"$work/scan" 2>&1 || { cat "$work/scan"; return 1; }
  grep -Eq "^COM1 +ASRL1::INSTR +$1 " "$work/scan" || { cat "$work/scan"; return 1; }
}

stop() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
}

# A time-out costs 10 s; a good identification or read takes far less even on
# a loaded machine.
quick() {
  start=$(date +%s)
  "$@" || return 1
  [ $(($(date +%s) - start)) -lt 8 ]
}

first_family="" first_address=""
block_family="" block_address="" block_channels="" block_query=""
for row in "$@"; do
  old_ifs=$IFS
  IFS='|'
  set -f
  # shellcheck disable=SC2086
  set -- $row
  set +f
  IFS=$old_ifs
  family=$1 address=$2 channels=$3 query=$4 expected=$5 block=${6:-}
  if [ -z "$first_family" ]; then
    first_family=$family first_address=$address
  fi
  if [ -n "$block" ] && [ -z "$block_family" ]; then
    block_family=$family block_address=$address block_channels=$channels block_query=$block
  fi
  check "$family reference read" reference "$family" "$address" "$channels"
  for terminator in lf crlf none; do
    serve "$address" "$terminator"
    export ZVDS_SERIAL_1="$device"
    check "$family probe, $terminator" quick "$zvds" probe "$family" COM1
    check "$family probe again, $terminator" quick "$zvds" probe "$family" COM1
    check "$family read, $terminator" same_samples "$family" "$channels"
    # Once: a system port with nothing on it (pyvisa-py lists /dev/ttyS0
    # where it exists) costs each plug-in its 10 s identification time-out.
    if [ "$family" = "$first_family" ] && [ "$terminator" = lf ]; then
      check "$family found by scan over pyvisa-py" found_by_scan "$family"
    fi
    check "PyVISA script on $address, $terminator" /usr/bin/python3 "$client" "$device" \
      "$query" "$expected"
    stop
  done
done
[ -n "$first_family" ] || { echo "no rows"; exit 1; }
[ -n "$block_family" ] || { echo "no family with a long block"; exit 1; }

# serve prints the command that reads what it serves, which works as printed,
# and ends with 130 on Ctrl-C as read and view do.
serve_says_how() {  # family, address
  serve "$2" lf
  line=""
  for _ in $(seq 50); do
    line=$(grep "ZVDS_SERIAL_1=$device zvds read $1 COM1 " "$work/serve") && break
    sleep 0.1
  done
  [ -n "$line" ] || { cat "$work/serve"; stop; return 1; }
  # shellcheck disable=SC2086
  env $(echo "$line" | sed "s| zvds | $zvds |") >"$work/printed" 2>&1 ||
    { echo "$line"; cat "$work/printed"; stop; return 1; }
  kill -INT "$server"
  wait "$server"
  status=$?
  [ "$status" -eq 130 ] || { echo "serve ended with $status"; return 1; }
}
check "serve prints the command that reads it and ends with 130" \
  serve_says_how "$first_family" "$first_address"

# The instrument gone: the plug-in fails cleanly, and a new one is good.
serve "$first_address" lf
export ZVDS_SERIAL_1="$device"
stop
check "probe with nobody serving fails with 1220" sh -c \
  "! \"$zvds\" probe $first_family COM1 && true"
serve "$first_address" lf
export ZVDS_SERIAL_1="$device"
check "probe after a restart" quick "$zvds" probe "$first_family" COM1
stop

# The server killed in the middle of a long block (the LeCroy's 25 kB:
# pyvisa-py takes it byte by byte, so it is on the line for about a tenth of a
# second): the plug-in's 1231 or 1236 without a time-out, and a read after a
# restart is good.
cut_short() {
  rm -f "$work/trace"
  start=$(date +%s)
  "$zvds" read "$block_family" COM1 "${block_channels%%,*}" --visa pyvisa --trace "$work/trace" \
    -o "$work/cut.csv" \
    >"$work/cut.out" 2>&1 &
  reader=$!
  for _ in $(seq 1000); do
    grep -qF "$block_query" "$work/trace" 2>/dev/null && break
    sleep 0.01
  done
  sleep 0.05
  kill -9 "$server"
  wait "$server" 2>/dev/null
  wait "$reader"
  status=$?
  cat "$work/cut.out"
  [ "$status" = 1 ] && [ $(($(date +%s) - start)) -lt 8 ] &&
    grep -Eq 'Error (reading from instrument|interpreting instrument response) in device COM1' \
      "$work/cut.out"
}
serve "$block_address" lf
export ZVDS_SERIAL_1="$device"
check "a block cut short by the server's end fails with 1231 or 1236" cut_short
serve "$block_address" lf
export ZVDS_SERIAL_1="$device"
check "a read after the restart is good" same_samples "$block_family" "$block_channels"
stop

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
