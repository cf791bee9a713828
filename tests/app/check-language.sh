#!/bin/sh
# tessel-cli in the user's language: German and French where LANGUAGE asks for them, the English
# texts byte for byte where nothing does, from the build tree as from an installed tree.
#   check-language.sh TESSEL_CLI
# glibc honours LANGUAGE under C.UTF-8, which every Debian system has; it ignores it under C.
set -eu

cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tessel-language.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# expect NAME EXPECTED ACTUAL: ACTUAL holds the line EXPECTED.
expect() {
    printf '%s\n' "$3" | grep -qxF -- "$2" || fail "$1: no line '$2' in:
$3"
}

in_german() { env -u LC_MESSAGES -u LANG LC_ALL=C.UTF-8 LANGUAGE=de "$cli" "$@"; }
in_french() { env -u LC_MESSAGES -u LANG LC_ALL=C.UTF-8 LANGUAGE=fr "$cli" "$@"; }
in_english() { env -u LANGUAGE -u LC_MESSAGES -u LANG LC_ALL=C.UTF-8 "$cli" "$@"; }

printf 'plain bytes\n' >plain.txt
keys='a
b
c
d'

help=$(in_german --help)
expect "German --help" "Aufruf:" "$help"
expect "German --help" "  tessel-cli decode DATEI [-o AUSGABE] [--backup PFAD] [--wipe] [--strong-only]" "$help"
expect "German --help" "      --wipe           überschreibt DATEI vor dem Löschen mit Nullbytes" "$help"
expect "French --help" "Usage :" "$(in_french --help)"
expect "English --help" "Usage:" "$(in_english --help)"

# The component refuses a plain file to decode: its message, translated where it is shown.
status=0
said=$(printf '%s\n' "$keys" | in_german decode plain.txt -o out.txt 2>&1) || status=$?
[ $status -eq 1 ] || fail "German refusal ended with $status"
expect "German refusal" "plain.txt: Datei nicht verschlossen" "$said"
[ ! -e out.txt ] || fail "the refused decode wrote out.txt"
[ "$(cat plain.txt)" = "plain bytes" ] || fail "the refused decode changed plain.txt"
said=$(printf '%s\n' "$keys" | in_french decode plain.txt -o out.txt 2>&1) || true
expect "French refusal" "plain.txt: Fichier non verrouillé" "$said"
said=$(printf '%s\n' "$keys" | in_english decode plain.txt -o out.txt 2>&1) || true
expect "English refusal" "plain.txt: File not Locked" "$said"

# A usage error, and the status words.
said=$(in_german decode plain.txt 2>&1) || true
expect "German usage error" \
    "tessel-cli: plain.txt endet nicht auf .Tessel: geben Sie den Namen der geöffneten Datei mit -o an" "$said"
expect "German usage error" "„tessel-cli --help“ zeigt weitere Informationen." "$said"
said=$(in_german status plain.txt missing.txt) || true
expect "German status" "plain.txt: Datei frei" "$said"
expect "German status" "missing.txt: Zugriff auf Datei verweigert (diese Datei gibt es nicht)" "$said"

# The command line's own sentences: an output folder that isn't there, a file of a walk skipped.
said=$(printf '%s\n' "$keys" | in_german encode plain.txt -o missing/plain.txt.Tessel 2>&1) || true
expect "German output folder" \
    "tessel-cli: im Ordner der Ausgabe $scratch/missing kann nicht gearbeitet werden: diesen Ordner gibt es nicht" "$said"
said=$(printf '%s\n' "$keys" | in_french decode plain.txt plain.txt 2>&1) || true
expect "French skipped" "plain.txt: ne se termine pas par .Tessel : ignoré" "$said"
[ "$(cat plain.txt)" = "plain bytes" ] || fail "a refused run changed plain.txt"
echo "tessel-cli speaks German, French and English"
