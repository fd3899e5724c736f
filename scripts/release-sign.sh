# Authenticode signing of the release's programs; sourced by scripts/release.

# The signature's time stamp keeps it valid after the certificate expires. An offline machine signs without
# and says so.
QS_TIMESTAMP_URL="${QS_TIMESTAMP_URL-http://timestamp.digicert.com}"

# Signs unsigned into signed with SHA-256; further arguments go to osslsigncode (a time-stamping service).
sign_one() {  # cert key unsigned signed [option...]
    local cert="$1" key="$2" unsigned="$3" signed="$4"
    shift 4
    rm -f "$signed" || return 1
    if ! timeout 30 osslsigncode sign -certs "$cert" -key "$key" -h sha256 -n "KOLBA Lumetra 3" "$@" \
        -in "$unsigned" -out "$signed" >"$signed.log" 2>&1; then
        rm -f "$signed"
        return 1
    fi
    rm -f "$signed.log"
}

# Verifies a signature, and checks that removing it gives back the unsigned bytes exactly: the signature is all
# that signing changes. Called on the left of ||, where errexit is off, so every step checks its own status.
check_signed() {  # unsigned signed
    local unsigned="$1" signed="$2" program="${2##*/}"
    local verify=(osslsigncode verify -in "$signed")
    if [ -n "${QS_SIGN_CAFILE:-}" ]; then
        verify+=(-CAfile "$QS_SIGN_CAFILE")
    fi
    local verified="$signed.verify.log" stripped="$signed.unsigned"
    if ! "${verify[@]}" >"$verified" 2>&1; then
        sed 's/^/    /' "$verified" >&2
        echo "release: the signature of $program does not verify" \
            "(trust anchors: ${QS_SIGN_CAFILE:-the system default})" >&2
        return 1
    fi
    echo "release: $program signed:"
    sed 's/^/    /' "$verified" || return 1
    rm -f "$verified" || return 1
    if ! osslsigncode remove-signature -in "$signed" -out "$stripped" >/dev/null; then
        echo "release: the signature of $program cannot be removed" >&2
        return 1
    fi
    if ! cmp "$stripped" "$unsigned"; then
        echo "release: removing the signature of $program does not give the unsigned bytes" >&2
        return 1
    fi
    rm -f "$stripped" || return 1
    echo "release: $program without its signature is byte for byte the unsigned build"
}

# Signs each program of the folder unsigned into the folder signed. The time stamp is on every program or on
# none: when the service fails one of them, all are signed again without, so that no part of a release outlives
# the certificate while the rest does not.
sign_programs() {  # cert key unsigned-folder signed-folder program...
    local cert="$1" key="$2" from="$3" to="$4" program stamped=no
    shift 4
    if [ -n "$QS_TIMESTAMP_URL" ]; then
        stamped=yes
        for program in "$@"; do
            sign_one "$cert" "$key" "$from/$program" "$to/$program" -t "$QS_TIMESTAMP_URL" || { stamped=no; break; }
        done
    fi
    if [ "$stamped" = yes ]; then
        echo "release: TIME-STAMPED: every program's signature carries a time stamp from $QS_TIMESTAMP_URL"
    else
        echo "release: NO TIME STAMP: the time-stamping service ${QS_TIMESTAMP_URL:-(none)} did not answer for" \
            "every program; no program is time-stamped, and the signatures are valid only while the certificate is"
        for program in "$@"; do
            sign_one "$cert" "$key" "$from/$program" "$to/$program" || { cat "$to/$program.log" >&2; return 1; }
        done
    fi
    for program in "$@"; do
        check_signed "$from/$program" "$to/$program" || return 1
    done
}
