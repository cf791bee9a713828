#!/usr/bin/env bash
# tessel-cli.exe under wine: the known-answer files open to their exact bytes, and files locked
# by the Linux program open with the Windows one and the other way round, fixed and strong, byte
# for byte.
#   windows_cli_test.sh WINE_RUN ARCH TESSEL_CLI_EXE VECTORS_DIR [LINUX_TESSEL_CLI]
# Without the Linux program (not built yet) its round trips are skipped, and said so.
set -euo pipefail
wine_run=$1 arch=$2 windows_cli=$3 vectors=$4 linux_cli=${5:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

windows() { "$wine_run" "$arch" "$windows_cli" "$@"; }

# The plain bytes of the known-answer files: byte i = ((7i + 3) xor (i >> 8)) mod 256.
plain() {
    python3 -c 'import sys; n = int(sys.argv[1]); sys.stdout.buffer.write(bytes(((7 * i + 3) ^ (i >> 8)) & 0xFF for i in range(n)))' "$1"
}

# Key words one a line, in the window's order: First Part, Second Part, SOffSet Number, OffSet Number.
fixed_words=$'x9!a\nP4rt\nOffSetWord\nTk7Qz\n'
known_words=$'first\nsecond\noff2\noff1\n'

# Known answers: two-layer fixed files and strong files of either cipher.
check_known() {
    local file=$1 size=$2 words=$3
    cp "$file" in.Tessel
    rm -f out
    if ! windows decode in.Tessel -o out <<<"$words" >/dev/null; then
        fail "tessel-cli.exe does not open $(basename "$file")"
    elif ! cmp -s out <(plain "$size"); then
        fail "$(basename "$file") opens to other bytes"
    fi
    rm -f in.Tessel out
}
check_known "$vectors/encode_6.locked" 6 "$fixed_words"
check_known "$vectors/encode_30001.locked" 30001 "$fixed_words"
check_known "$vectors/../strong/known.locked" 100000 "$known_words"
check_known "$vectors/../strong/known-aes.locked" 100000 "$known_words"

# Round trips between the two programs, both ways, fixed and strong.
if [ -z "$linux_cli" ] || [ ! -x "$linux_cli" ]; then
    echo "windows_cli_test: no Linux tessel-cli given: the round trips with it are not run"
else
    words=$'P\xc3\xa41\nZw\xe2\x82\xaci\nsOff\nOff1\n'
    head -c 300001 /dev/urandom >original
    for format in fixed strong; do
        option=()
        [ "$format" = strong ] && option=(--strong)
        for direction in linux-to-windows windows-to-linux; do
            cp original doc
            if [ "$direction" = linux-to-windows ]; then
                lock=("$linux_cli") open=(windows)
            else
                lock=(windows) open=("$linux_cli")
            fi
            if ! "${lock[@]}" encode doc "${option[@]}" <<<"$words" >/dev/null 2>&1; then
                fail "$format, $direction: the encode failed"
            elif ! "${open[@]}" decode doc.Tessel <<<"$words" >/dev/null 2>&1; then
                fail "$format, $direction: the decode failed"
            elif ! cmp -s doc original; then
                fail "$format, $direction: other bytes came back"
            fi
            rm -f doc doc.Tessel
        done
    done
fi

# Wrong key words are refused by the Windows program with its usual status, and nothing changes.
cp "$vectors/encode_6.locked" in.Tessel
status=0
windows decode in.Tessel -o out <<<$'wrong\nwords\nare\nthese\n' >/dev/null 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "wrong key words were accepted"
[ ! -e out ] || fail "wrong key words left an output"
cmp -s in.Tessel "$vectors/encode_6.locked" || fail "wrong key words changed the locked file"

[ "$failures" -eq 0 ] || exit 1
echo "windows_cli_test: all passed"
