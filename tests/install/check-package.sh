#!/bin/sh
# Checks the Debian package made from a built tree.
#
#   check-package.sh CPACK BUILD_DIR VERSION PROGRAM...
#       packs BUILD_DIR with CPack's DEB generator into a scratch directory (nothing is rebuilt),
#       checks the package's name, fields, contents and permissions, runs lintian on it, unpacks
#       it into a scratch root and runs the unpacked tessel-cli there: --version, a round trip
#       through encode and decode, and its bash completion
#
# Exits 77, which ctest reports as skipped, when a tool the check needs is not installed.
set -eu

skip=77

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ $# -ge 4 ] || fail "usage: $0 CPACK BUILD_DIR VERSION PROGRAM..."
cpack=$1 build=$2 version=$3
shift 3

for tool in dpkg-deb dpkg-shlibdeps lintian file bash; do
    command -v $tool >/dev/null 2>&1 || { echo "$tool not found"; exit $skip; }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tessel-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

env -u DESTDIR "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 || {
    cat "$scratch/cpack.log"
    fail "cpack failed"
}
deb=$scratch/out/tessel_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$scratch/out")"

# The control fields a user and apt see.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tessel ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
[ "$(field Priority)" = optional ] || fail "Priority is '$(field Priority)'"
depends=$(field Depends)
# Computed from the programs: the C library always, Qt's widgets whenever the window is packed.
case $depends in *libc6*) ;; *) fail "Depends '$depends' lacks libc6" ;; esac
case " $* " in
*" tessel "*) case $depends in *libqt6widgets6*) ;; *) fail "Depends '$depends' lacks libqt6widgets6" ;; esac ;;
esac
[ "$(field Description | wc -l)" -ge 3 ] || fail "the description has no long part"

# Every member owned by root, directories and data files readable by all, programs executable.
dpkg-deb -c "$deb" >"$scratch/contents"
while read -r mode owner _size _date _time path _rest; do
    [ "$owner" = root/root ] || fail "$path is owned by $owner"
    case $mode:$path in
    drwxr-xr-x:*/ | -rwxr-xr-x:./usr/bin/?* | -rw-r--r--:./usr/share/?*) ;;
    *) fail "$path has the mode $mode" ;;
    esac
done <"$scratch/contents"
expected="usr/share/mime/packages/tessel.xml usr/share/doc/tessel/copyright usr/share/doc/tessel/changelog.gz"
case " $* " in
*" tessel "*) expected="$expected usr/share/applications/tessel.desktop usr/share/icons/hicolor/scalable/apps/tessel.svg
    usr/share/kio/servicemenus/tessel-lock.desktop usr/share/nemo/actions/tessel-lock.nemo_action
    usr/share/nautilus-python/extensions/tessel-lock.py usr/share/Thunar/sendto/tessel-lock.desktop
    usr/share/tessel/translations/tessel_de.qm usr/share/tessel/translations/tessel_fr.qm" ;;

esac
case " $* " in
*" tessel-cli "*) expected="$expected usr/share/bash-completion/completions/tessel-cli usr/share/locale/de/LC_MESSAGES/tessel.mo
    usr/share/locale/fr/LC_MESSAGES/tessel.mo" ;;
esac
for path in $expected; do
    grep -q " \./$path\$" "$scratch/contents" || fail "the package lacks /$path"
done
for program in "$@"; do
    grep -q " \./usr/bin/$program\$" "$scratch/contents" || fail "the package lacks /usr/bin/$program"
    for man in man1 de/man1 fr/man1; do
        grep -q " \./usr/share/man/$man/$program\.1\.gz\$" "$scratch/contents" ||
            fail "the package lacks /usr/share/man/$man/$program.1.gz"
    done
done

# The newest changelog entry is this version's: a release without one would carry stale notes.
root=$scratch/root
dpkg-deb -x "$deb" "$root"
newest=$(gzip -dc "$root/usr/share/doc/tessel/changelog.gz" | head -n 1)
case $newest in "tessel ($version) "*) ;; *) fail "the changelog's newest entry is '$newest', not $version" ;; esac

# Lintian's errors and warnings fail the check. Tags the project accepts are overridden in the
# package, with the reason next to them and in the README, and so do not show here.
lintian --allow-root --tag-display-limit 0 "$deb" >"$scratch/lintian" 2>&1 || true
if grep -q '^[EW]: ' "$scratch/lintian"; then
    cat "$scratch/lintian"
    fail "lintian reported errors or warnings"
fi
grep -v '^[EW]: ' "$scratch/lintian" || true

for program in "$@"; do
    description=$(file -b "$root/usr/bin/$program")
    case $description in
    *"not stripped"* | *"with debug_info"*) fail "/usr/bin/$program is not stripped: $description" ;;
    *ELF*) ;;
    *) fail "/usr/bin/$program is not a program: $description" ;;
    esac
done

case " $* " in
*" tessel-cli "*)
    cli=$root/usr/bin/tessel-cli
    version_line=$("$cli" --version) || fail "unpacked tessel-cli --version failed"
    case $version_line in *"$version"*) ;; *) fail "unpacked tessel-cli --version printed '$version_line'" ;; esac

    # The unpacked program locks a file and gives back its exact bytes.
    work=$scratch/work
    mkdir "$work"
    printf 'Tessel round trip through the packaged tessel-cli\n' >"$work/notes.txt"
    cp "$work/notes.txt" "$work/expected"
    keys='Pa1
Pa2
Off
SOff'
    printf '%s\n' "$keys" | "$cli" encode "$work/notes.txt" --owner Packager >/dev/null ||
        fail "unpacked tessel-cli encode failed"
    [ ! -e "$work/notes.txt" ] || fail "encode left its input"
    status=$("$cli" status "$work/notes.txt.Tessel") || fail "unpacked tessel-cli status failed"
    [ "$status" = "$work/notes.txt.Tessel: File Locked (owner: Packager)" ] || fail "status printed '$status'"
    status=$(env -u LC_MESSAGES -u LANG LC_ALL=C.UTF-8 LANGUAGE=de "$cli" status "$work/notes.txt.Tessel") ||
        fail "unpacked tessel-cli status under LANGUAGE=de failed"
    [ "$status" = "$work/notes.txt.Tessel: Datei verschlossen (Besitzer: Packager)" ] ||
        fail "status under LANGUAGE=de printed '$status'"
    printf '%s\n' "$keys" | "$cli" decode "$work/notes.txt.Tessel" >/dev/null ||
        fail "unpacked tessel-cli decode failed"
    cmp "$work/expected" "$work/notes.txt" || fail "decode did not give back the input's bytes"
    [ ! -e "$work/notes.txt.Tessel" ] || fail "decode left its input"

    completion=$root/usr/share/bash-completion/completions/tessel-cli
    loaded=$(bash -c '. "$1" && complete -p tessel-cli' sh "$completion") ||
        fail "bash cannot load the packaged completion"
    [ "$loaded" = "complete -F _tessel_cli tessel-cli" ] || fail "the packaged completion registers '$loaded'"
    ;;
esac
echo "$(basename "$deb") is complete, lintian-clean and works unpacked"
