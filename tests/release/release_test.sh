#!/usr/bin/env bash
# The release, end to end: two releases of HEAD from two clean clones in two temporary folders, one signed with
# a throw-away certificate made here, one unsigned. Checks the signatures, that a flipped byte of code breaks
# one, that removing a signature gives the unsigned build's bytes (so the two builds agree byte for byte), that
# everything else the two releases wrote is identical, the archive listing and SHA256SUMS. The unsigned release
# is made from a clone with an uncommitted version and README.md, and is the commit's all the same. A local
# time-stamping service shows that the programs are time-stamped all together or not at all. What the release
# cannot check fails it: signatures that do not verify against the given trust anchor, a working tree git cannot
# read, a program the notices cannot read.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"

tmp="$(mktemp -d /tmp/qs-release-test.XXXXXX)"
service_pids=()
trap 'for pid in "${service_pids[@]}"; do kill "$pid" 2>/dev/null; done; rm -rf "$tmp"' EXIT
fail() { echo "release_test: FAIL: $*" >&2; exit 1; }

commit="$(git -C "$ROOT" rev-parse HEAD)"
version="$(git -C "$ROOT" show "$commit:CMakeLists.txt" | sed -n 's/^project(Q_S40IC VERSION \([0-9.]*\) .*/\1/p')"
name="Q_S40IC-$version"
source "$ROOT/scripts/release-notes.sh"
source "$ROOT/scripts/release-sign.sh"

# A local time-stamping service that answers its first N requests (no network); its URL in service_url.
start_timestamp_service() {  # answers
    local port_file="$tmp/service-$1.port"
    python3 "$ROOT/tests/release/timestamp_service.py" "$tmp/tsa-cert.pem" "$tmp/tsa-key.pem" "$port_file" "$1" \
        >"$tmp/service-$1.log" 2>&1 &
    service_pids+=($!)
    for _ in $(seq 100); do
        [ -s "$port_file" ] && { service_url="http://127.0.0.1:$(cat "$port_file")"; return; }
        sleep 0.1
    done
    fail "the time-stamping service did not start"
}
# Whether a signed program carries a time stamp.
time_stamped() {  # signed
    osslsigncode verify -CAfile "$tmp/cert.pem" -in "$1" 2>/dev/null | grep -q "Timestamp time"
}

# A clone of the commit with the scripts under test, in the folder given.
clone_commit() {  # folder
    git clone -q --no-checkout "$ROOT" "$1"
    git -C "$1" checkout -q --detach "$commit"
    cp "$ROOT/scripts/release" "$ROOT/scripts/release-notes.sh" "$ROOT/scripts/release-sign.sh" "$1/scripts/"
}

# A code-signing certificate that lives as long as this test; never stored anywhere else.
openssl req -x509 -newkey rsa:3072 -nodes -days 2 -subj "/CN=Q_S40IC release test" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
    -keyout "$tmp/key.pem" -out "$tmp/cert.pem" 2>/dev/null

openssl req -x509 -newkey rsa:3072 -nodes -days 2 -subj "/CN=Q_S40IC release test time stamps" \
    -addext "extendedKeyUsage=critical,timeStamping" -keyout "$tmp/tsa-key.pem" -out "$tmp/tsa-cert.pem" 2>/dev/null

# A time-stamping service that answers the first program only: neither program gets a time stamp, and the
# release says so.
start_timestamp_service 1
QS_TIMESTAMP_URL="$service_url" QS_SIGN_CAFILE="$tmp/cert.pem" \
    "$ROOT/scripts/release" --sign "$tmp/cert.pem" "$tmp/key.pem" --out "$tmp/signed" | tee "$tmp/signed.log"
grep -q "NO TIME STAMP" "$tmp/signed.log" || fail "a release without a time stamp must say so"

# The same certificate checked against another authority: the signatures do not verify, and the release fails
# without claiming them or writing anything.
openssl req -x509 -newkey rsa:3072 -nodes -days 2 -subj "/CN=Q_S40IC release test, another authority" \
    -keyout "$tmp/foreign-key.pem" -out "$tmp/foreign-ca.pem" 2>/dev/null
if QS_TIMESTAMP_URL="" QS_SIGN_CAFILE="$tmp/foreign-ca.pem" \
    "$ROOT/scripts/release" --sign "$tmp/cert.pem" "$tmp/key.pem" --out "$tmp/foreign" >"$tmp/foreign.log" 2>&1; then
    cat "$tmp/foreign.log"
    fail "a release whose signatures do not verify succeeded"
fi
grep -q "release: the signature of Q_S40IC.EXE does not verify" "$tmp/foreign.log" \
    || { cat "$tmp/foreign.log"; fail "the release did not fail at the verification"; }
if grep -E " signed:|byte for byte|Signature verification: ok|release: wrote" "$tmp/foreign.log"; then
    fail "a release whose signatures do not verify claims them"
fi
[ ! -e "$tmp/foreign" ] || fail "a release whose signatures do not verify wrote into $tmp/foreign"
echo "a signature that does not verify against QS_SIGN_CAFILE fails the release"

# The unsigned release, made in a clone of the commit whose version and README.md were changed but not
# committed: the release is the commit's all the same.
dirty="$tmp/dirty"
clone_commit "$dirty"
sed -i 's/^project(Q_S40IC VERSION [0-9.]*/project(Q_S40IC VERSION 9.8.7/' "$dirty/CMakeLists.txt"
sed -i 's/^## For users$/&\n\nAN UNCOMMITTED LINE./' "$dirty/README.md"
grep -q "VERSION 9.8.7" "$dirty/CMakeLists.txt" && grep -q "AN UNCOMMITTED LINE" "$dirty/README.md" \
    || fail "the clone's uncommitted changes were not made"
"$dirty/scripts/release" --out "$tmp/unsigned" 2>&1 | tee "$tmp/unsigned.log"
grep -q "UNSIGNED" "$tmp/unsigned.log" || fail "an unsigned release must say so"
grep -q "WARNING: the working tree has uncommitted changes" "$tmp/unsigned.log" || fail "no warning of a dirty tree"
[ "$(ls "$tmp/unsigned")" = "$(printf '%s\n' "$name-symbols.zip" "$name.zip")" ] \
    || fail "the release is not named after the commit's version: $(ls "$tmp/unsigned")"

# A clone whose index is broken: git cannot say whether the tree is dirty, so the release refuses to start.
broken="$tmp/broken"
clone_commit "$broken"
truncate -s 20 "$broken/.git/index"
if "$broken/scripts/release" --out "$tmp/broken-release" >"$tmp/broken.log" 2>&1; then
    cat "$tmp/broken.log"
    fail "a release whose working tree git cannot read succeeded"
fi
grep -q "git cannot tell whether the working tree has uncommitted changes" "$tmp/broken.log" \
    || { cat "$tmp/broken.log"; fail "the release did not fail at the working tree's state"; }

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

# The notices of a folder where one program is missing fail, instead of listing the other's imports alone; run
# with the release's shell options.
partial="$tmp/partial"
unzip -q -j "$tmp/unsigned/$name-symbols.zip" -d "$partial"
cp "$tmp/unsigned/x/$name/Q_S40RPT.EXE" "$partial/"
if bash -euo pipefail -c 'source "$1/scripts/release-notes.sh"; release_notices "$2" Q_S40IC.EXE Q_S40RPT.EXE' \
    _ "$ROOT" "$partial" >"$tmp/partial.txt" 2>&1; then
    fail "notices were written for a program that could not be read"
fi
cat "$tmp/signed/x/$name/SHA256SUMS"

# The two builds agree wherever signing cannot reach.
cmp "$tmp/signed/$name-symbols.zip" "$tmp/unsigned/$name-symbols.zip" || fail "the .debug files differ between builds"
for file in README.txt THIRD-PARTY-NOTICES.txt; do
    cmp "$tmp/signed/x/$name/$file" "$tmp/unsigned/x/$name/$file" || fail "$file differs"
done
grep -q "GCC RUNTIME LIBRARY EXCEPTION" "$tmp/unsigned/x/$name/THIRD-PARTY-NOTICES.txt" || fail "no GCC notice"
grep -q "winpthreads" "$tmp/unsigned/x/$name/THIRD-PARTY-NOTICES.txt" || fail "no winpthreads notice"
grep -q "Supported Windows versions" "$tmp/unsigned/x/$name/README.txt" || fail "README.txt lacks its section"
git -C "$ROOT" show "$commit:README.md" | release_readme | cmp - "$tmp/unsigned/x/$name/README.txt" \
    || fail "README.txt is not the commit's section"

for program in Q_S40IC.EXE Q_S40RPT.EXE; do
    signed="$tmp/signed/x/$name/$program" unsigned="$tmp/unsigned/x/$name/$program"
    osslsigncode verify -CAfile "$tmp/cert.pem" -in "$signed" || fail "$program: signature does not verify"
    time_stamped "$signed" && fail "$program: time-stamped although the service failed the other program"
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
# A service that answers every program: all of them are time-stamped, and the release says so.
mkdir "$tmp/stamped"
start_timestamp_service 2
QS_TIMESTAMP_URL="$service_url" QS_SIGN_CAFILE="$tmp/cert.pem" \
    sign_programs "$tmp/cert.pem" "$tmp/key.pem" "$tmp/unsigned/x/$name" "$tmp/stamped" Q_S40IC.EXE Q_S40RPT.EXE \
    | tee "$tmp/stamped.log"
grep -q "TIME-STAMPED" "$tmp/stamped.log" || fail "a time-stamped release must say so"
for program in Q_S40IC.EXE Q_S40RPT.EXE; do
    time_stamped "$tmp/stamped/$program" || fail "$program: not time-stamped although the service answered"
done
echo "release_test: PASS"
