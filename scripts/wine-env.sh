# Shared environment of the build, test and demo scripts; source it, do not run it.
# Sets ROOT, BUILD_DIR (the i686 product), BENCH_ARCH, BENCH_DIR (the tree whose binaries run under Wine),
# WINE (the loader for BENCH_ARCH) and the Wine variables of the private prefix.

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# QS_BUILD_DIR lets parallel work use a tree (and prefix) of its own.
BUILD_DIR="${QS_BUILD_DIR:-$ROOT/build}"

# The product is a 32-bit program. Some kernels cannot execute 32-bit code (no IA-32 emulation); there
# the bench builds and runs the same sources as 64-bit programs under Wine's 64-bit loader instead.
bench_arch() {
    if [ -n "${QS_BENCH_ARCH:-}" ]; then echo "$QS_BENCH_ARCH"; return; fi
    if [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1 \
        && [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
        echo i686
    else
        echo x86_64
    fi
}
BENCH_ARCH="$(bench_arch)"
if [ "$BENCH_ARCH" = i686 ]; then
    BENCH_DIR="$BUILD_DIR"
    WINE=/usr/lib/wine/wine
else
    BENCH_DIR="$BUILD_DIR/bench-x86_64"
    WINE=/usr/lib/wine/wine64
fi

# QS_WINEPREFIX puts the prefix elsewhere (the emulated machine keeps one per configuration in its memory).
export WINEPREFIX="${QS_WINEPREFIX:-$BUILD_DIR/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=C.UTF-8
export LC_ALL=C.UTF-8
export QS_WINE="$WINE"
