# The running bench: Xvfb, the prefix and a persistent wineserver. Source after wine-env.sh.

BENCH_PIDS=()

free_display() {
    local n=90
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
    echo "$n"
}

wine_reg() {  # wine reg.exe with the bench's loader; output hidden
    "$WINE" reg "$@" >/dev/null 2>&1
}

prepare_prefix() {  # screen size WIDTHxHEIGHT
    local screen="$1"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "creating Wine prefix $WINEPREFIX"
        "$WINE" wineboot -i >/dev/null 2>&1 || true
    fi
    # A crash ends the process at once instead of waiting in the debugger.
    local aedebug='HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug'
    wine_reg add "$aedebug" /v Debugger /d '' /f /reg:64
    wine_reg add "$aedebug" /v Debugger /d '' /f /reg:32
    # A virtual desktop: tray icons are removed at once there, and all test processes share it.
    wine_reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f
    wine_reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$screen" /f
}

# The screen is 1024 x 768 unless a size is given (bench_start WIDTHxHEIGHT); the tests' screen probes expect
# the default.
bench_start() {
    local screen="${1:-1024x768}"
    local display
    display="$(free_display)"
    Xvfb ":$display" -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
    BENCH_PIDS+=("$!")
    export DISPLAY=":$display"
    for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
    mkdir -p "$WINEPREFIX"
    prepare_prefix "$screen"
    # Whatever the preparation started (a first wineboot starts the desktop before the virtual-desktop
    # settings exist) ends now, so the bench's desktop comes up with those settings.
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    wineserver -f -p >/dev/null 2>&1 &
    BENCH_PIDS+=("$!")
}

bench_stop() {
    wineserver -k >/dev/null 2>&1 || true
    for pid in "${BENCH_PIDS[@]}"; do
        kill "$pid" >/dev/null 2>&1 || true
    done
    for pid in "${BENCH_PIDS[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    BENCH_PIDS=()
}
