# Authenticode signing of the release's programs; sourced by scripts/release.

# The signature's time stamp keeps it valid after the certificate expires. The service is tried once per
# release; an offline machine signs without and says so.
QS_TIMESTAMP_URL="${QS_TIMESTAMP_URL-http://timestamp.digicert.com}"
timestamp_state=""  # "", "yes" or "no"

# Signs unsigned into signed with SHA-256, verifies the signature, and checks that removing it gives back
# the unsigned bytes exactly: the signature is all that signing changes.
sign_program() {  # cert key unsigned signed
    local cert="$1" key="$2" unsigned="$3" signed="$4"
    local sign=(osslsigncode sign -certs "$cert" -key "$key" -h sha256 -n "KOLBA Lumetra 3")
    rm -f "$signed"
    if [ "$timestamp_state" != no ] && [ -n "$QS_TIMESTAMP_URL" ] \
        && timeout 30 "${sign[@]}" -t "$QS_TIMESTAMP_URL" -in "$unsigned" -out "$signed" >"$signed.log" 2>&1; then
        timestamp_state=yes
    else
        if [ "$timestamp_state" != no ]; then
            echo "release: NO TIME STAMP: the time-stamping service ${QS_TIMESTAMP_URL:-(none)} was not reached;" \
                "the signatures are valid only while the certificate is"
        fi
        timestamp_state=no
        rm -f "$signed"
        "${sign[@]}" -in "$unsigned" -out "$signed" >"$signed.log" 2>&1 || { cat "$signed.log" >&2; return 1; }
    fi
    rm -f "$signed.log"
    local verify=(osslsigncode verify -in "$signed")
    if [ -n "${QS_SIGN_CAFILE:-}" ]; then
        verify+=(-CAfile "$QS_SIGN_CAFILE")
    fi
    echo "release: $(basename "$signed") signed (SHA-256$([ "$timestamp_state" = yes ] && echo ", time-stamped")):"
    "${verify[@]}" | sed 's/^/    /'
    local stripped="$signed.unsigned"
    osslsigncode remove-signature -in "$signed" -out "$stripped" >/dev/null
    if ! cmp "$stripped" "$unsigned"; then
        echo "release: removing the signature of $(basename "$signed") does not give the unsigned bytes" >&2
        return 1
    fi
    rm -f "$stripped"
    echo "release: $(basename "$signed") without its signature is byte for byte the unsigned build"
}
