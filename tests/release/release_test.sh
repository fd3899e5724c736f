#!/usr/bin/env bash
# The release, end to end: two releases of HEAD from two clean clones in two temporary folders, one signed with
# a throw-away certificate made here, one unsigned. Checks the signatures, that a flipped byte of code breaks
# one, that removing a signature gives the unsigned build's bytes (so the two builds agree byte for byte), that
# everything else the two releases wrote is identical, the archive listing and SHA256SUMS.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"

tmp="$(mktemp -d /tmp/qs-release-test.XXXXXX)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "release_test: FAIL: $*" >&2; exit 1; }

version="$(sed -n 's/^project(Q_S40IC VERSION \([0-9.]*\) .*/\1/p' "$ROOT/CMakeLists.txt")"
name="Q_S40IC-$version"

# A code-signing certificate that lives as long as this test; never stored anywhere else.
openssl req -x509 -newkey rsa:3072 -nodes -days 2 -subj "/CN=Q_S40IC release test" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
    -keyout "$tmp/key.pem" -out "$tmp/cert.pem" 2>/dev/null

# No time-stamping service: the test must not depend on the network.
QS_TIMESTAMP_URL="" QS_SIGN_CAFILE="$tmp/cert.pem" \
    "$ROOT/scripts/release" --sign "$tmp/cert.pem" "$tmp/key.pem" --out "$tmp/signed" | tee "$tmp/signed.log"
grep -q "NO TIME STAMP" "$tmp/signed.log" || fail "a release without a time stamp must say so"
"$ROOT/scripts/release" --out "$tmp/unsigned" | tee "$tmp/unsigned.log"
grep -q "UNSIGNED" "$tmp/unsigned.log" || fail "an unsigned release must say so"

# The listing: one folder, these files, nothing else.
expected="$(printf '%s\n' README.txt Q_S40IC.EXE Q_S40RPT.EXE SHA256SUMS THIRD-PARTY-NOTICES.txt \
    | sed "s|^|$name/|" | LC_ALL=C sort)"
for release in signed unsigned; do
    unzip -Z1 "$tmp/$release/$name.zip" >"$tmp/$release.list"
    [ "$(cat "$tmp/$release.list")" = "$expected" ] || fail "$release archive holds: $(cat "$tmp/$release.list")"
    [ "$(unzip -Z1 "$tmp/$release/$name-symbols.zip")" = "$(printf '%s\n' "$name-symbols/Q_S40IC.EXE.debug" \
        "$name-symbols/Q_S40RPT.EXE.debug")" ] || fail "$release symbols archive"
    unzip -q "$tmp/$release/$name.zip" -d "$tmp/$release/x"
    (cd "$tmp/$release/x/$name" && sha256sum -c SHA256SUMS) || fail "$release SHA256SUMS"
done
unzip -l "$tmp/signed/$name.zip"
cat "$tmp/signed/x/$name/SHA256SUMS"

# The two builds agree wherever signing cannot reach.
cmp "$tmp/signed/$name-symbols.zip" "$tmp/unsigned/$name-symbols.zip" || fail "the .debug files differ between builds"
for file in README.txt THIRD-PARTY-NOTICES.txt; do
    cmp "$tmp/signed/x/$name/$file" "$tmp/unsigned/x/$name/$file" || fail "$file differs"
done
grep -q "GCC RUNTIME LIBRARY EXCEPTION" "$tmp/unsigned/x/$name/THIRD-PARTY-NOTICES.txt" || fail "no GCC notice"
grep -q "winpthreads" "$tmp/unsigned/x/$name/THIRD-PARTY-NOTICES.txt" || fail "no winpthreads notice"
grep -q "Supported Windows versions" "$tmp/unsigned/x/$name/README.txt" || fail "README.txt lacks its section"

for program in Q_S40IC.EXE Q_S40RPT.EXE; do
    signed="$tmp/signed/x/$name/$program" unsigned="$tmp/unsigned/x/$name/$program"
    osslsigncode verify -CAfile "$tmp/cert.pem" -in "$signed" || fail "$program: signature does not verify"
    osslsigncode verify -CAfile "$tmp/cert.pem" -in "$unsigned" >/dev/null 2>&1 && fail "$program: unsigned verifies"
    osslsigncode remove-signature -in "$signed" -out "$tmp/$program.removed" >/dev/null
    cmp "$tmp/$program.removed" "$unsigned" || fail "$program: without its signature it is not the unsigned build"
    echo "$program: signature removed = the other build's unsigned bytes"

    # One byte of code, in the middle of .text, flipped: the digest no longer matches.
    read -r size offset < <(i686-w64-mingw32-objdump -h "$signed" | awk '$2 == ".text" { print $3, $6 }')
    cp "$signed" "$tmp/$program.tampered"
    at=$((16#$offset + 16#$size / 2))
    byte="$(od -An -tu1 -j "$at" -N1 "$signed" | tr -d ' ')"
    printf "$(printf '\\%03o' $((byte ^ 0xff)))" \
        | dd of="$tmp/$program.tampered" bs=1 seek="$at" conv=notrunc status=none
    cmp -s "$signed" "$tmp/$program.tampered" && fail "the byte was not flipped"
    if osslsigncode verify -CAfile "$tmp/cert.pem" -in "$tmp/$program.tampered" >"$tmp/tampered.log" 2>&1; then
        cat "$tmp/tampered.log"
        fail "$program: a flipped byte of code still verifies"
    fi
    echo "$program: a flipped byte at $at fails verification"
done
echo "release_test: PASS"
