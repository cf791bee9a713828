#!/bin/sh
# Checks what "cmake --install" puts on a user's system.
#
#   check-install.sh tree CMAKE BUILD_DIR BINDIR DATADIR MANDIR PROGRAM...
#       installs BUILD_DIR into a scratch prefix and checks the tree: the programs, the desktop
#       entry and the program it starts, the icons at their sizes, the man page
#   check-install.sh desktop FILE
#       validates a desktop entry; warnings count as failures, hints do not
#   check-install.sh man FILE
#       renders a man page and fails on any warning of the formatter
#
# Exits 77, which ctest reports as skipped, when a check's tool is not installed.
set -eu

skip=77

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Width and height of a PNG, from its IHDR chunk (big-endian at offsets 16 and 20).
png_size() {
    # Split on purpose: od prints the eight bytes as eight words.
    # shellcheck disable=SC2046
    set -- $(od -An -tu1 -j16 -N8 "$1")
    [ $# -eq 8 ] || return 1
    echo "$(( ($1 << 24) | ($2 << 16) | ($3 << 8) | $4 ))x$(( ($5 << 24) | ($6 << 16) | ($7 << 8) | $8 ))"
}

check_tree() {
    cmake=$1 build=$2 bindir=$3 datadir=$4 mandir=$5
    shift 5
    prefix=$(mktemp -d "${TMPDIR:-/tmp}/tessel-install.XXXXXX")
    trap 'rm -rf "$prefix"' EXIT
    # A DESTDIR from the caller's environment would put the tree somewhere we don't look.
    env -u DESTDIR "$cmake" --install "$build" --prefix "$prefix" >/dev/null ||
        fail "cmake --install $build failed"

    for program in "$@"; do
        [ -x "$prefix/$bindir/$program" ] || fail "$bindir/$program is not installed"
    done
    # Runs from its installed place: nothing it needs was left behind in the build tree.
    case " $* " in
    *" tessel-cli "*)
        version=$("$prefix/$bindir/tessel-cli" --version) || fail "installed tessel-cli --version failed"
        case $version in "tessel-cli "?*) ;; *) fail "installed tessel-cli --version printed '$version'" ;; esac
        ;;
    esac

    entry=$prefix/$datadir/applications/tessel.desktop
    [ -f "$entry" ] || fail "$datadir/applications/tessel.desktop is not installed"
    exec_line=$(sed -n 's/^Exec=//p' "$entry")
    icon=$(sed -n 's/^Icon=//p' "$entry")
    # The entry must start a program this tree installs, whenever the window program was built.
    exec_program=${exec_line%% *}
    case " $* " in
    *" $exec_program "*) ;;
    *" tessel "*) fail "the desktop entry starts '$exec_program', which is not installed" ;;
    esac
    [ -n "$icon" ] || fail "the desktop entry names no icon"

    icons=$prefix/$datadir/icons/hicolor
    [ -s "$icons/scalable/apps/$icon.svg" ] || fail "scalable/apps/$icon.svg is not installed"
    for size in 48 128; do
        png=$icons/${size}x${size}/apps/$icon.png
        [ -f "$png" ] || fail "${size}x${size}/apps/$icon.png is not installed"
        actual=$(png_size "$png") || fail "$png is not a PNG"
        [ "$actual" = "${size}x${size}" ] || fail "${size}x${size}/apps/$icon.png is $actual"
    done

    [ -s "$prefix/$mandir/man1/tessel-cli.1" ] || fail "$mandir/man1/tessel-cli.1 is not installed"
    echo "installed tree is complete"
}

check_desktop() {
    command -v desktop-file-validate >/dev/null 2>&1 || { echo "desktop-file-validate not found"; exit $skip; }
    status=0
    output=$(desktop-file-validate "$1" 2>&1) || status=$?
    [ -z "$output" ] || echo "$output"
    [ $status -eq 0 ] || fail "desktop-file-validate reported errors"
    case $output in *"warning:"*) fail "desktop-file-validate reported warnings" ;; esac
}

check_man() {
    command -v groff >/dev/null 2>&1 || { echo "groff not found"; exit $skip; }
    status=0
    warnings=$(groff -man -Tutf8 -ww -z "$1" 2>&1) || status=$?
    [ -z "$warnings" ] || echo "$warnings"
    if [ $status -ne 0 ] || [ -n "$warnings" ]; then
        fail "groff reported problems in $1"
    fi
    # whatis and apropos read the NAME section; a malformed one hides the page from them.
    if command -v lexgrog >/dev/null 2>&1; then
        lexgrog "$1" || fail "the NAME section of $1 cannot be parsed"
    fi
}

[ $# -ge 1 ] || fail "usage: $0 tree|desktop|man ARGS..."
mode=$1
shift
case $mode in
tree) [ $# -ge 5 ] || fail "usage: $0 tree CMAKE BUILD_DIR BINDIR DATADIR MANDIR PROGRAM..."; check_tree "$@" ;;
desktop) [ $# -eq 1 ] || fail "usage: $0 desktop FILE"; check_desktop "$1" ;;
man) [ $# -eq 1 ] || fail "usage: $0 man FILE"; check_man "$1" ;;
*) fail "unknown check '$mode'" ;;
esac
