#!/usr/bin/env bash
# Runs inside the emulated machine that scripts/emulated-tests boots: one configuration's prefix, prepared
# once, then the i686 tree's test suites against it, each through ctest. Reads /qshare/settings.sh and writes
# the ctest output, its exit code and the times into /qshare.
set -uo pipefail
source /qshare/settings.sh  # ROOT, QS_BUILD_DIR, CONFIG, ACTION, SUITES, SYSTEM_FILTER (the system tests' selection)
export QS_BUILD_DIR QS_BENCH_ARCH=i686 QS_WINEPREFIX="/tmp/qs-prefix-$CONFIG"
source "$ROOT/scripts/wine-env.sh"
source "$ROOT/scripts/bench.sh"

up() { cut -d' ' -f1 /proc/uptime; }
since() { awk -v a="$(up)" -v b="$1" 'BEGIN { printf "%.0f", a - b }'; }
times=/qshare/times
echo "guest kernel $(uname -r), $(nproc) processors, up after $(up) s" | tee "$times"

# The host's /tmp shows through the overlay: its display locks and Wine server folders are not ours.
rm -rf /tmp/.wine-* /tmp/.X*-lock /tmp/.X11-unix

case "$CONFIG" in
    win32) export WINEARCH=win32 ;;
    # A 64-bit system. The prefix is made through the 32-bit loader, which hands over to the 64-bit one and
    # tells it where the 32-bit libraries are: made by the 64-bit loader alone, its syswow64 stays empty and
    # no 32-bit program can start in it.
    wow64) export WINEARCH=win64 ;;
    *) echo "unknown configuration $CONFIG" >&2; exit 2 ;;
esac

if [ "$ACTION" = demo ]; then
    QS_DEMO_SCREENSHOT=/qshare/demo-popup.png bash "$ROOT/scripts/demo" --guest >/qshare/demo.log 2>&1
    echo $? >/qshare/rc
    exit 0
fi

start="$(up)"
bench_start
trap bench_stop EXIT
# The first program of a cold server is the slow one; the suites' own times start warm.
"$WINE" cmd /c exit >/dev/null 2>&1
echo "prefix ($CONFIG) ready: $(since "$start") s" | tee -a "$times"

start="$(up)"
export QS_GTEST_FILTER_qs_system_tests="$SYSTEM_FILTER"
# Programs run about ten times slower here (twenty for the busiest unit tests): deadlines for a fixed amount
# of work scale with it (tests/support/process.h).
export QS_TEST_SLOWDOWN=20
# Each suite's output is kept in the share as it is written, so a run cut short still shows how far it got.
export QS_TEST_OUTPUT_DIR=/qshare
ctest --test-dir "$QS_BUILD_DIR" -R "$SUITES" -V >/qshare/ctest.log 2>&1
echo $? >/qshare/rc
echo "suites: $(since "$start") s" | tee -a "$times"
