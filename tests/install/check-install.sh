#!/bin/sh
# Checks what "cmake --install" puts on a user's system.
#
#   check-install.sh tree CMAKE BUILD_DIR BINDIR DATADIR MANDIR PROGRAM...
#       installs BUILD_DIR into a scratch prefix and checks the tree: the programs, the type of
#       locked files, the man pages, the shell completion, and with the window program its desktop
#       entry and the icons at their sizes
#   check-install.sh desktop FILE
#       validates a desktop entry; warnings count as failures, hints do not
#   check-install.sh mime XML DESKTOP
#       builds a scratch MIME database from XML and checks that locked files get their type, by
#       name and by content, and that the desktop entry DESKTOP opens that type
#   check-install.sh man FILE
#       renders a man page and fails on any warning of the formatter
#   check-install.sh metainfo FILE
#       validates the AppStream metainfo as strictly as appstreamcli can, without the network
#   check-install.sh filemanagers DESKTOP DIR
#       checks "Lock with Tessel" in the desktop entry DESKTOP and in the file managers' files in
#       DIR (Dolphin's service menu, Nemo's action, Thunar's Send To entry, the Nautilus
#       extension), each with the tool that reads or validates it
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

# check_entry ENTRY ICON_THEME_DIR PROGRAM...: the menu entry starts an installed program, shows an
# installed icon and opens locked files.
check_entry() {
    entry=$1 icons=$2
    shift 2
    [ -f "$entry" ] || fail "the desktop entry is not installed"
    exec_line=$(sed -n 's/^Exec=//p' "$entry")
    icon=$(sed -n 's/^Icon=//p' "$entry")
    exec_program=${exec_line%% *}
    case " $* " in
    *" $exec_program "*) ;;
    *) fail "the desktop entry starts '$exec_program', which is not installed" ;;
    esac
    grep -q '^MimeType=.*application/x-tessel-locked;' "$entry" ||
        fail "the desktop entry does not open application/x-tessel-locked"

    [ -n "$icon" ] || fail "the desktop entry names no icon"
    metainfo=$(dirname "$entry")/../metainfo/org.example.tessel.metainfo.xml
    [ -s "$metainfo" ] || fail "metainfo/org.example.tessel.metainfo.xml is not installed"
    grep -q "<launchable type=\"desktop-id\">$(basename "$entry")</launchable>" "$metainfo" ||
        fail "the metainfo does not launch $(basename "$entry")"
    # "Lock with Tessel" where the file managers look for it.
    share=$(dirname "$entry")/..
    for menu in kio/servicemenus/tessel-lock.desktop nemo/actions/tessel-lock.nemo_action \
        nautilus-python/extensions/tessel-lock.py Thunar/sendto/tessel-lock.desktop; do
        [ -s "$share/$menu" ] || fail "$menu is not installed"
    done
    [ -s "$icons/scalable/apps/$icon.svg" ] || fail "scalable/apps/$icon.svg is not installed"
    for size in 16 24 32 48 128; do
        png=$icons/${size}x${size}/apps/$icon.png
        [ -f "$png" ] || fail "${size}x${size}/apps/$icon.png is not installed"
        actual=$(png_size "$png") || fail "$png is not a PNG"
        [ "$actual" = "${size}x${size}" ] || fail "${size}x${size}/apps/$icon.png is $actual"
    done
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
        # Its words' catalogs are installed, and found from where it was installed.
        for language in de fr; do
            [ -s "$prefix/$datadir/locale/$language/LC_MESSAGES/tessel.mo" ] ||
                fail "$datadir/locale/$language/LC_MESSAGES/tessel.mo is not installed"
        done
        usage=$(env -u LC_MESSAGES -u LANG LC_ALL=C.UTF-8 LANGUAGE=de "$prefix/$bindir/tessel-cli" --help | head -n 1)
        [ "$usage" = "Aufruf:" ] || fail "installed tessel-cli --help under LANGUAGE=de begins '$usage'"
        ;;
    esac
    # The window's catalogs likewise: its --help speaks German from where it was installed.
    case " $* " in
    *" tessel "*)
        for language in de fr; do
            [ -s "$prefix/$datadir/tessel/translations/tessel_$language.qm" ] ||
                fail "$datadir/tessel/translations/tessel_$language.qm is not installed"
        done
        usage=$(env -u LC_MESSAGES -u LANG LC_ALL=C.UTF-8 LANGUAGE=de QT_QPA_PLATFORM=offscreen \
            "$prefix/$bindir/tessel" --help 2>/dev/null | sed -n 2p)
        case $usage in Verschließt*) ;; *) fail "installed tessel --help under LANGUAGE=de says '$usage'" ;; esac
        ;;
    esac

    # The type of locked files is the file manager's, whichever program is installed.
    [ -s "$prefix/$datadir/mime/packages/tessel.xml" ] || fail "$datadir/mime/packages/tessel.xml is not installed"

    entry=$prefix/$datadir/applications/tessel.desktop
    case " $* " in
    *" tessel "*) check_entry "$entry" "$prefix/$datadir/icons/hicolor" "$@" ;;
    *) [ ! -e "$entry" ] || fail "the desktop entry is installed without the program it starts" ;;
    esac

    # Each program's manual page, in English and translated.
    for program in "$@"; do
        for page in "$mandir/man1/$program.1" "$mandir/de/man1/$program.1" "$mandir/fr/man1/$program.1"; do
            [ -s "$prefix/$page" ] || fail "$page is not installed"
        done
    done
    case " $* " in
    *" tessel-cli "*)
        completion=$prefix/$datadir/bash-completion/completions/tessel-cli
        [ -s "$completion" ] || fail "$datadir/bash-completion/completions/tessel-cli is not installed"
        ;;
    esac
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

check_mime() {
    xml=$1 desktop=$2
    for tool in xmllint update-mime-database update-desktop-database gio; do
        command -v $tool >/dev/null 2>&1 || { echo "$tool not found"; exit $skip; }
    done
    xmllint --noout "$xml" || fail "$xml is not well-formed XML"
    data=$(mktemp -d "${TMPDIR:-/tmp}/tessel-mime.XXXXXX")
    trap 'rm -rf "$data"' EXIT
    mkdir -p "$data/mime/packages" "$data/applications" "$data/files"
    cp "$xml" "$data/mime/packages/"
    cp "$desktop" "$data/applications/"
    # With the scratch directory on the search path update-mime-database has nothing to say
    # unless the definition is wrong.
    errors=$(XDG_DATA_HOME="$data" XDG_DATA_DIRS="$data" update-mime-database "$data/mime" 2>&1) ||
        fail "update-mime-database failed: $errors"
    [ -z "$errors" ] || fail "update-mime-database complained: $errors"
    update-desktop-database "$data/applications" || fail "update-desktop-database failed"

    type=application/x-tessel-locked
    grep -qx "$type=tessel.desktop;" "$data/applications/mimeinfo.cache" ||
        fail "the desktop entry is not registered for $type"
    # By name (any content), by content (any name), and a plain file for contrast. GIO looks at
    # the local files only, so no desktop session is needed.
    printf 'plain words\n' >"$data/files/report.pdf.Tessel"
    # A locked file's two headers: marker, owner field ("Self%" and filler), key bytes, then the
    # inner header as the outer layer transforms it.
    printf 'LOCKED%-21sAB%29s body' 'Self%' 'inner header, transformed' >"$data/files/report.locked"
    printf 'plain words\n' >"$data/files/notes.txt"
    # The strong format's marker, version 1, then header bytes.
    printf '\211TSL\r\n\032\n\001\001\001\020%152s' 'header' >"$data/files/report.strong"
    # Starts with the marker, but is a note, not a locked file.
    printf 'LOCKED door log\n' >"$data/files/door.txt"
    for file in report.pdf.Tessel report.locked report.strong notes.txt door.txt; do
        got=$(GIO_USE_VFS=local XDG_DATA_HOME="$data" XDG_DATA_DIRS="$data" \
            gio info -a standard::content-type,standard::icon "$data/files/$file") ||
            fail "gio info $file failed"
        content_type=$(printf '%s\n' "$got" | sed -n 's/^ *standard::content-type: //p')
        icons=$(printf '%s\n' "$got" | sed -n 's/^ *standard::icon: //p')
        case $file:$content_type in
        notes.txt:"$type" | door.txt:"$type") fail "the plain text file $file is taken for a locked file" ;;
        notes.txt:* | door.txt:*) ;;
        *:"$type") case $icons in tessel,*) ;; *) fail "$file shows the icons '$icons', not tessel first" ;; esac ;;
        *) fail "$file has the type '$content_type', not $type" ;;
        esac
    done
    echo "locked files get $type, shown with the tessel icon and opened by tessel.desktop"
}

check_metainfo() {
    command -v appstreamcli >/dev/null 2>&1 || { echo "appstreamcli not found"; exit $skip; }
    appstreamcli validate --no-net --pedantic "$1" || fail "appstreamcli found problems in $1"
}

# lock_entry FILE GROUP: FILE has GROUP with Exec=tessel %F and the name in English, German and French.
lock_entry() {
    python3 - "$1" "$2" <<'PY' || fail "$1 has no working \"Lock with Tessel\""
import configparser, sys
keys = configparser.RawConfigParser(strict=True, delimiters=("=",), comment_prefixes=("#",))
keys.optionxform = str
keys.read(sys.argv[1], encoding="utf-8")
group = keys[sys.argv[2]]
wanted = {"Name": "Lock with Tessel", "Name[de]": "Mit Tessel verschließen", "Name[fr]": "Verrouiller avec Tessel",
          "Exec": "tessel %F"}
wrong = {key: group.get(key) for key, value in wanted.items() if group.get(key) != value}
if wrong:
    sys.exit("%s [%s]: %r" % (sys.argv[1], sys.argv[2], wrong))
PY
}

check_filemanagers() {
    desktop=$1 dir=$2
    for tool in desktop-file-validate python3; do
        command -v $tool >/dev/null 2>&1 || { echo "$tool not found"; exit $skip; }
    done
    lock_entry "$desktop" "Desktop Action lock"
    grep -q '^Actions=lock;$' "$desktop" || fail "the desktop entry does not list its lock action"
    # Thunar's Send To entries are desktop entries of their own.
    sendto=$dir/tessel-lock.thunar-sendto.desktop
    check_desktop "$sendto"
    lock_entry "$sendto" "Desktop Entry"
    # A KDE service menu is of the type Service, which the freedesktop validator knows only for
    # applications: the two errors it must give for that are the only ones allowed.
    kio=$dir/tessel-lock.kio.desktop
    output=$(desktop-file-validate "$kio" 2>&1) || true
    left=$(printf '%s\n' "$output" | grep -v -e 'key "MimeType" is present in group "Desktop Entry", but the type is "Service"' \
        -e 'key "Actions" is present in group "Desktop Entry", but the type is "Service"' | grep . || true)
    [ -z "$left" ] || fail "desktop-file-validate found problems in $kio: $left"
    grep -q '^Type=Service$' "$kio" && grep -q '^MimeType=application/octet-stream;$' "$kio" &&
        grep -q '^Actions=lock;$' "$kio" || fail "$kio is no service menu for every file"
    lock_entry "$kio" "Desktop Action lock"
    # Nemo reads its actions as key files; it has no validator.
    nemo=$dir/tessel-lock.nemo_action
    lock_entry "$nemo" "Nemo Action"
    grep -q '^Selection=notnone$' "$nemo" && grep -q '^Extensions=nodirs;$' "$nemo" ||
        fail "$nemo is not offered for every file"
    grep -q '^Quote=double$' "$nemo" || fail "$nemo would split a path with a space in it"
    python3 -B "$(dirname "$0")/check-nautilus-extension.py" "$dir/tessel-lock-nautilus.py" ||
        fail "the Nautilus extension does not offer Lock with Tessel"
    echo "Lock with Tessel: in the desktop entry, Dolphin, Nemo, Thunar and Nautilus"
}

check_man() {
    command -v groff >/dev/null 2>&1 || { echo "groff not found"; exit $skip; }
    status=0
    # -k: a translated page is UTF-8, which man reads through preconv as well.
    warnings=$(groff -k -man -Tutf8 -ww -z "$1" 2>&1) || status=$?
    [ -z "$warnings" ] || echo "$warnings"
    if [ $status -ne 0 ] || [ -n "$warnings" ]; then
        fail "groff reported problems in $1"
    fi
    # whatis and apropos read the NAME section; a malformed one hides the page from them.
    if command -v lexgrog >/dev/null 2>&1; then
        lexgrog "$1" || fail "the NAME section of $1 cannot be parsed"
    fi
}

[ $# -ge 1 ] || fail "usage: $0 tree|desktop|mime|man|metainfo|filemanagers ARGS..."
mode=$1
shift
case $mode in
tree) [ $# -ge 5 ] || fail "usage: $0 tree CMAKE BUILD_DIR BINDIR DATADIR MANDIR PROGRAM..."; check_tree "$@" ;;
desktop) [ $# -eq 1 ] || fail "usage: $0 desktop FILE"; check_desktop "$1" ;;
mime) [ $# -eq 2 ] || fail "usage: $0 mime XML DESKTOP"; check_mime "$1" "$2" ;;
man) [ $# -eq 1 ] || fail "usage: $0 man FILE"; check_man "$1" ;;
metainfo) [ $# -eq 1 ] || fail "usage: $0 metainfo FILE"; check_metainfo "$1" ;;
filemanagers) [ $# -eq 2 ] || fail "usage: $0 filemanagers DESKTOP DIR"; check_filemanagers "$1" "$2" ;;
*) fail "unknown check '$mode'" ;;
esac
