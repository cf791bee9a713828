# Sourced by the scripts: installs the Debian packages they need when they are missing.
# ensure_packages PKG...
ensure_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing Debian packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo=(sudo)
        else
            echo "error: need root or sudo to install: ${missing[*]}" >&2
            return 1
        fi
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# What building and testing needs. The second line is for packaging and checking what a user's
# system receives (the Debian package, the type of locked files, the shell completion); the third
# for the test that works the window on a virtual display; the fourth for the power-cut test, which
# runs on xfs and btrfs too (their flushing differs most from ext4's) for about half of its 3-5 minutes,
# and for the command-line tests on a FUSE file system, which makes no anonymous files (bindfs).
BUILD_PACKAGES=(cmake ninja-build g++ pkg-config gettext po4a qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n libgl-dev libgtest-dev libgmock-dev
    libbenchmark-dev libxxhash-dev libsodium-dev libssl-dev libzxcvbn-dev python3-nacl python3-cryptography fonts-dejavu-core util-linux desktop-file-utils groff-base man-db
    clang-tidy clang-format dpkg-dev lintian file libxml2-utils shared-mime-info libglib2.0-bin bash-completion
    xvfb xdotool x11-utils imagemagick appstream at-spi2-core python3-pyatspi dbus
    e2fsprogs xfsprogs btrfs-progs bindfs)

# Only for the Windows stage (scripts/windows): the mingw-w64 cross-compilers with posix threads,
# wine to run what they build, and what unpacks libsodium's Debian source package and builds it
# (its sources come without a configure script: autoreconf makes one).
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 dpkg-dev make autoconf automake libtool)

# Only for the benchmarks (bench/run, bench/batch): the tools Tessel is measured against and what
# times them. Never needed to build or test.
BENCH_PACKAGES=(hyperfine age openssl gnupg ccrypt time python3 libtbb-dev)

jobs_count() { nproc 2>/dev/null || echo 2; }
