# The text files of the release archive; sourced by scripts/release.

# The user-facing section of README.md, given on standard input ("## For users", up to the next section).
release_readme() {
    awk '/^## / { inside = ($0 == "## For users") } inside' | sed '1s/^## For users$/Q_S40IC/'
}

# A Debian copyright file's paragraph whose first line is exactly $2.
copyright_paragraph() {  # file first-line
    awk -v RS= -v first="$2" 'index($0, first "\n") == 1 { print; print "" }' "$1"
}

# The Debian package that installed a file of the toolchain.
package_of() {  # file
    local path
    path="$(readlink -f "$1")" || return 1
    dpkg -S "$path" | head -n1 | cut -d: -f1
}

# What the programs link statically and its licence texts, taken from the toolchain's installed
# copyright files. What is linked is read from the programs themselves: their imports (Windows system
# libraries only, so every runtime piece is inside the program) and the symbols of their debug files.
release_notices() {  # bin program...
    local bin="$1" cxx=i686-w64-mingw32-g++-posix symbols imports
    shift
    # One run over all the files, so that any file it cannot read fails it (a loop keeps only the last status).
    local programs=("${@/#/$bin/}")
    imports="$(i686-w64-mingw32-objdump -p "${programs[@]}" \
        | sed -n 's/^\s*DLL Name: //p' | tr '[:upper:]' '[:lower:]' | LC_ALL=C sort -u | paste -sd' ')"
    symbols="$(i686-w64-mingw32-nm "${programs[@]/%/.debug}")"
    local library gcc_package mingw_package gcc_copyright mingw_copyright toolchain
    library="$("$cxx" -print-file-name=libstdc++.a)"
    gcc_package="$(package_of "$library")"
    library="$("$cxx" -print-file-name=libmingwex.a)"
    mingw_package="$(package_of "$library")"
    gcc_copyright="/usr/share/doc/$gcc_package/copyright"
    mingw_copyright="/usr/share/doc/$mingw_package/copyright"
    toolchain="$(dpkg-query -W -f='${Package} ${Version}, ' "$gcc_package" "$mingw_package" | sed 's/, $//')"

    cat <<EOF
Third-party software in $*

The programs import only libraries of Windows itself, which are not part of this release:
    $imports
They are built with Debian's mingw-w64 cross toolchain:
    $toolchain
and link these runtime libraries statically into each program:

EOF
    if grep -q '__gxx_personality' <<<"$symbols"; then
        echo " - libstdc++, the GNU C++ runtime library, and libgcc, the GCC support library"
    fi
    if grep -q ' _*pthread_' <<<"$symbols"; then
        echo " - winpthreads, the POSIX threads library of mingw-w64"
    fi
    echo " - the mingw-w64 C runtime start-up and support code"
    echo
    if grep -q '__gxx_personality' <<<"$symbols"; then
        echo "==== libstdc++ and libgcc (from $gcc_copyright)"
        echo
        sed -n '/^The following runtime libraries are licensed/,/^ - libgfortran/p' "$gcc_copyright"
        echo
        sed -n '/^GCC RUNTIME LIBRARY EXCEPTION/,/requirements of the license of GCC\./p' "$gcc_copyright"
        echo
    fi
    if grep -q ' _*pthread_' <<<"$symbols"; then
        echo "==== winpthreads (from $mingw_copyright)"
        echo
        copyright_paragraph "$mingw_copyright" "Files: mingw-w64-libraries/winpthreads/*"
        copyright_paragraph "$mingw_copyright" "License: expat"
        copyright_paragraph "$mingw_copyright" "Files: mingw-w64-libraries/winpthreads/include/pthread.h"
    fi
    echo "==== mingw-w64 runtime (from $mingw_copyright)"
    echo
    copyright_paragraph "$mingw_copyright" "Files: *"
}
