#!/usr/bin/env bash
# Checks the bash completion of tessel-cli: what it offers for commands, options and file names.
#
#   check-completion.bash FILE
#
# Exits 77, which ctest reports as skipped, when bash-completion is not installed.
set -euo pipefail

file=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
helpers=/usr/share/bash-completion/bash_completion
[ -r "$helpers" ] || { echo "bash-completion not installed ($helpers)"; exit 77; }

# bash-completion's helpers test unset variables and failing commands as a matter of course.
set +eu +o pipefail
# shellcheck disable=SC1090
. "$helpers"
# shellcheck disable=SC1090
. "$file"
[[ $(complete -p tessel-cli) == "complete -F _tessel_cli tessel-cli" ]] || {
    echo "FAIL: $file does not register a completion for tessel-cli" >&2
    exit 1
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tessel-completion.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
mkdir sub
touch plain.txt locked.Tessel ./-dash.txt

# The words bash would hand over for LINE, with the cursor at its end; prints the offers, sorted.
offers() {
    local line=$1
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _tessel_cli tessel-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd' '
}

failures=0
while IFS='|' read -r line expected; do
    [[ -z $line || $line == \#* ]] && continue
    actual=$(offers "$line")
    if [[ $actual != "$expected" ]]; then
        echo "FAIL: '$line' offers '$actual', expected '$expected'" >&2
        failures=$((failures + 1))
    fi
done <<'CASES'
# Commands, and the options that stand alone.
tessel-cli |decode encode status
tessel-cli d|decode
tessel-cli -|--help --version -h
tessel-cli --v|--version
# Each command's own options; --owner only where a file gets one.
tessel-cli encode -|--backup --output --owner --recursive --strong --wipe -o -r
tessel-cli decode --|--backup --output --recursive --strong-only --wipe
tessel-cli status -|
# An option given once is not offered again, in either of its forms; -o and -r exclude each other.
tessel-cli encode plain.txt --wipe -o x -|--backup --owner --strong
tessel-cli decode -r -|--backup --strong-only --wipe
tessel-cli decode --output=x -|--backup --strong-only --wipe
# Option values: paths for -o and --backup, nothing for the owner's name.
tessel-cli encode plain.txt -o |-dash.txt locked.Tessel plain.txt sub
tessel-cli encode plain.txt --output=p|plain.txt
tessel-cli decode locked.Tessel --backup |-dash.txt locked.Tessel plain.txt sub
tessel-cli encode plain.txt --owner |
# Files: decode prefers locked ones and directories; the others take any file.
tessel-cli decode |locked.Tessel sub
tessel-cli decode p|plain.txt
tessel-cli encode |-dash.txt locked.Tessel plain.txt sub
tessel-cli status locked.Tessel |-dash.txt locked.Tessel plain.txt sub
# The command may follow options and their values; after "--" every word is a file.
tessel-cli --wipe -o out encode |-dash.txt locked.Tessel plain.txt sub
tessel-cli encode -- -|-dash.txt
CASES

[ "$failures" -eq 0 ] || exit 1
echo "completion offers what was expected"
