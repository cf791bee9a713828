#!/usr/bin/env bash
# A power cut at every step of an Encode and a Decode, each with backup and wipe, and of a batch of
# each (three files with wipe, committed two to a group, as `tessel-cli encode -r` does). On a
# loop-mounted file system the operation is ended at call N into the file layer, for N = 1, 2, ...
# until it finishes. The image file is then copied as it stands while the file system is still
# mounted: what the file system had handed to its device, which is what a power cut leaves. The
# copy is mounted (its journal replayed) and judged: for every file the input whole, or the
# complete output whole, and nothing of ours left behind but what a stop between moving an input
# aside and removing it leaves (the file system may commit that on its own before the cut: xfs
# and btrfs do every 30 s). After the run that finished, the outputs and backup it reported must
# be on the disk, the inputs gone and nothing else left. Where the file system overwrites in place
# (ext4, xfs), no block of a batch's input that is gone may be left readable anywhere in the image.
#
# Usage: power-cut.sh DRIVER   (DRIVER: the tessel_power_cut program). Needs root and loop
# devices; exits 77 with the reason where it can't run. ext4 always; xfs and btrfs where their
# mkfs is installed and the kernel has them; POWER_CUT_FILE_SYSTEMS="ext4 xfs" picks fewer, and
# POWER_CUT_OPERATIONS="batch-encode" fewer of encode, decode, batch-encode and batch-decode.
# The same four with files of the strong format (strong-encode, ...) run on ext4:
# POWER_CUT_STRONG_OPERATIONS and POWER_CUT_STRONG_FILE_SYSTEMS choose otherwise ("" for none).
# Then cuts in the middle of the wipe, each input's data written out first as writeback may do,
# for all eight on ext4 and xfs: POWER_CUT_WIPE_OPERATIONS and POWER_CUT_WIPE_FILE_SYSTEMS.
set -euo pipefail

driver=${1:?usage: power-cut.sh DRIVER}
keys=("First1" "Two2" "offset one" "offset two")
# Several of the operation's 30,000-byte blocks (the wipe writes one at a time), in one read; the
# files of a batch are cut from it.
plainSize=100007
# The single operations' file for the cuts in the middle of a wipe: a few hundred of its blocks.
largeSize=$((8 * 1024 * 1024 + 3))

skip() {
    echo "SKIPPED: $*"
    exit 77
}

[ "$(id -u)" -eq 0 ] || skip "needs root to attach loop devices and mount file systems"
for tool in losetup mount umount mkfs.ext4 truncate; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/tessel-power-cut.XXXXXX")

# Whatever happened: every mount below our folder goes (deepest first), then every loop device
# over one of our images, then the folder. Found from the system, not from what we noted, so an
# interruption between an attach and its note leaves nothing either.
cleanup() {
    local mountPoint image device
    awk -v t="$tmp/" 'index($5, t) == 1 { print $5 }' /proc/self/mountinfo | sort -r |
        while read -r mountPoint; do
            umount "$mountPoint" 2>/dev/null || umount -l "$mountPoint" || true
        done
    for image in "$tmp"/*.img; do
        [ -e "$image" ] || continue
        losetup -j "$image" --list -n -O NAME | while read -r device; do
            losetup -d "$device" || true
        done
    done
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# attach IMAGE MOUNTPOINT [OPTIONS]: the image on a loop device of its own, mounted.
attach() {
    local device
    device=$(losetup --find --show "$1") || return 1
    mkdir -p "$2"
    mount ${3:+-o "$3"} "$device" "$2"
}

# detach MOUNTPOINT IMAGE
detach() {
    local device
    umount "$1"
    losetup -j "$2" --list -n -O NAME | while read -r device; do
        losetup -d "$device"
    done
}

head -c "$plainSize" /dev/urandom >"$tmp/plain"

# Loop devices may be missing or refused (a container): find out once, on the ext4 image.
truncate -s 64M "$tmp/probe.img"
mkfs.ext4 -q -F "$tmp/probe.img"
if ! probe=$(attach "$tmp/probe.img" "$tmp/probe" 2>&1); then
    skip "loop devices can't be used here: $probe"
fi
detach "$tmp/probe" "$tmp/probe.img"
rm -f "$tmp/probe.img"

findings=0
summary=()

# btrfs mounts a copy beside the file system it was copied from only since Linux 6.7 (a temporary
# fsid for the copy); before that the original is unmounted while the copy is judged.
kernel=$(uname -r)
btrfsAlongside=no
if [ "$(printf '6.7\n%s\n' "${kernel%%-*}" | sort -V | head -n1)" = 6.7 ]; then
    btrfsAlongside=yes
fi

# cutOnce FS MODE WORKOPTIONS CUTOPTIONS N RUN...: fresh starting files, the run (RUN: the
# driver's command and its arguments before the key words), the power cut, the copy judged. Sets
# status (0 finished, 86 ended) and state, counts the outcome in the caller's outcomes and a
# finding in its found. Expects the work image attached at $tmp/work and leaves it so.
cutOnce() {
    local fs=$1 mode=$2 workOptions=$3 cutOptions=$4 n=$5
    shift 5
    local image="$tmp/$fs.img" cut="$tmp/cut.img" folder="$tmp/work/$mode"
    # Fresh starting files, on the disk before the operation starts, with bytes of their own:
    # the blocks earlier runs freed are not this run's.
    rm -rf "$folder"
    head -c "$plainSize" /dev/urandom >"$tmp/plain"
    if [ $((n % 10)) -eq 0 ]; then
        # Freed blocks become holes in the image again, so that each copy stays small.
        fstrim "$tmp/work" 2>/dev/null || true
    fi
    "$driver" prepare "$mode" "$folder" "$tmp/plain" "${keys[@]}"
    sync -f "$tmp/work"
    status=0
    "$driver" "$@" "${keys[@]}" >"$tmp/run.out" 2>&1 || status=$?
    # The power cut: the disk as the file system has handed it to its device so far. A copy taken
    # while the system still writes to the image (its journal, the dead run's data) could hold
    # blocks of two moments, which no power cut leaves: it is taken again until the image held still
    # while it was copied, which is the disk of a moment a little later, as a cut could be.
    for ((copies = 0; copies < 20; copies++)); do
        cp --sparse=always "$image" "$cut"
        if cmp -s "$image" "$cut"; then
            break
        fi
    done
    case $status in
    0) state=finished ;;
    86) state=crashed ;;
    *)
        echo "FAIL $fs $mode: the run ($*) ended with status $status:"
        cat "$tmp/run.out"
        return 1
        ;;
    esac

    if [ "$alongside" = no ]; then
        detach "$tmp/work" "$image"
    fi
    attach "$cut" "$tmp/cut" "$cutOptions"
    if "$driver" check "$mode" "$tmp/cut/$mode" "$tmp/plain" "$state" "${keys[@]}" >"$tmp/check.out" 2>&1 &&
        { [ "$wipesInPlace" = no ] ||
            "$driver" unwiped "$mode" "$tmp/cut/$mode" "$tmp/plain" "$cut" >>"$tmp/check.out" 2>&1; }; then
        outcomes[$(head -n1 "$tmp/check.out")]+=x
    else
        echo "FAIL $fs $mode, power cut at $* ($state):"
        sed 's/^/    /' "$tmp/check.out"
        (cd "$tmp/cut/$mode" && find . -printf '    %p %s bytes\n' | sort)
        found=$((found + 1))
    fi
    detach "$tmp/cut" "$cut"
    rm -f "$cut"
    if [ "$alongside" = no ]; then
        attach "$image" "$tmp/work" "$workOptions"
    fi
}

# summarise WHAT: the caller's work folder and image let go, its findings and outcomes summed up.
summarise() {
    local outcome
    rm -rf "$folder"
    detach "$tmp/work" "$image"
    findings=$((findings + found))
    summary+=("$1, $found with findings ($((SECONDS - started)) s)")
    for outcome in "${!outcomes[@]}"; do
        summary+=("    ${#outcomes[$outcome]} x $outcome")
    done
}

# sweep FS MODE WORKOPTIONS CUTOPTIONS: every crash point of one operation on one file system.
sweep() {
    local fs=$1 mode=$2 workOptions=$3 cutOptions=$4
    local image="$tmp/$fs.img" folder="$tmp/work/$mode"
    local n status state found=0 started=$SECONDS alongside=yes wipesInPlace=no
    # What the crash points left, by kind, for the summary.
    local -A outcomes=()
    if [ "$fs" = btrfs ]; then
        alongside=$btrfsAlongside
    fi
    # A batch's wipe must leave none of a removed input's blocks readable, where the file system
    # overwrites in place (btrfs writes the zeros elsewhere: its copies are beyond any program).
    if [[ "$mode" == *batch-encode && "$fs" != btrfs ]]; then
        wipesInPlace=yes
    fi

    attach "$image" "$tmp/work" "$workOptions"
    for ((n = 1; ; n++)); do
        cutOnce "$fs" "$mode" "$workOptions" "$cutOptions" "$n" run "$mode" "$folder" "$n"
        if [ "$status" -eq 0 ]; then
            break
        fi
        if [ "$n" -ge 2000 ]; then
            echo "FAIL $fs $mode: still not finished after $n calls"
            return 1
        fi
    done
    summarise "$fs $mode: $((n - 1)) crash points and the finished run"
}

# wipeCuts FS MODE WORKOPTIONS CUTOPTIONS: cuts between moving each input aside and the end of its
# wipe, with every open file's data written to the disk first, as the system's writeback may do
# at any moment: the zeros may be on the disk, the names only as far as they were flushed. The
# 1st, 2nd, 4th, 8th, ... call about each input from its move aside, until its run finishes; the
# single operation on a file of many blocks.
wipeCuts() {
    local fs=$1 mode=$2 workOptions=$3 cutOptions=$4
    local image="$tmp/$fs.img" folder="$tmp/work/$mode" plainSize=$plainSize
    local file files=1 step cuts=0 status state found=0 started=$SECONDS alongside=yes wipesInPlace=no
    local -A outcomes=()
    if [ "$fs" = btrfs ]; then
        alongside=$btrfsAlongside
    fi
    if [[ "$mode" == *batch-* ]]; then
        files=3
    else
        plainSize=$largeSize
    fi
    attach "$image" "$tmp/work" "$workOptions"
    for ((file = 0; file < files; file++)); do
        for ((step = 1; ; step *= 2)); do
            cuts=$((cuts + 1))
            cutOnce "$fs" "$mode" "$workOptions" "$cutOptions" "$cuts" cut-wipe "$mode" "$folder" "$file" "$step"
            if [ "$status" -eq 0 ]; then
                break
            fi
        done
    done
    summarise "$fs $mode, cut in the wipe: $cuts cuts"
}

# have FS: the kernel can mount it (loading its module where it is one).
have() {
    grep -qw "$1" /proc/filesystems || { modprobe "$1" 2>/dev/null && grep -qw "$1" /proc/filesystems; }
}

# POWER_CUT_FILE_SYSTEMS and POWER_CUT_OPERATIONS narrow the run, e.g. to "ext4" and
# "batch-encode" while working on a step.
wanted() {
    [[ " ${POWER_CUT_FILE_SYSTEMS:-ext4 xfs btrfs} " == *" $1 "* ]]
}
read -r -a operations <<<"${POWER_CUT_OPERATIONS:-encode decode batch-encode batch-decode}"
# The strong format commits through the very same steps, so one file system is enough for it.
read -r -a strongOperations <<<"${POWER_CUT_STRONG_OPERATIONS:-strong-encode strong-decode strong-batch-encode strong-batch-decode}"
strongFileSystems=${POWER_CUT_STRONG_FILE_SYSTEMS:-ext4}
# The cuts in the middle of a wipe, of fixed and strong files alike, on ext4 and xfs (btrfs writes
# the zeros elsewhere, never over the input's blocks).
read -r -a wipeOperations <<<"${POWER_CUT_WIPE_OPERATIONS-encode decode batch-encode batch-decode strong-encode strong-decode strong-batch-encode strong-batch-decode}"
wipeFileSystems=${POWER_CUT_WIPE_FILE_SYSTEMS:-ext4 xfs}

# fileSystem FS SIZE WORKOPTIONS CUTOPTIONS MKFS...: every operation on a fresh file system,
# where its mkfs is installed and the kernel has it.
fileSystem() {
    local fs=$1 size=$2 workOptions=$3 cutOptions=$4 mode
    shift 4
    wanted "$fs" || return 0
    if ! command -v "$1" >/dev/null || ! have "$fs"; then
        summary+=("$fs: not run (no $1, or the kernel has no $fs)")
        return 0
    fi
    truncate -s "$size" "$tmp/$fs.img"
    "$@" "$tmp/$fs.img" >/dev/null
    for mode in "${operations[@]}"; do
        sweep "$fs" "$mode" "$workOptions" "$cutOptions"
    done
    if [[ " $strongFileSystems " == *" $fs "* ]]; then
        for mode in "${strongOperations[@]}"; do
            sweep "$fs" "$mode" "$workOptions" "$cutOptions"
        done
    fi
    if [[ " $wipeFileSystems " == *" $fs "* ]]; then
        for mode in "${wipeOperations[@]}"; do
            wipeCuts "$fs" "$mode" "$workOptions" "$cutOptions"
        done
    fi
    rm -f "$tmp/$fs.img"
}

# ext4 would commit its journal every 5 s on its own; at 60 s what reaches the disk in a sweep is
# what the program flushed, which is all a crash-safe program may rely on.
fileSystem ext4 64M "commit=60" "" mkfs.ext4 -q -F
# 300 MiB is the smallest xfs its mkfs makes; the image stays sparse. The copy has the UUID of the
# file system still mounted: nouuid lets it mount all the same.
fileSystem xfs 300M "" "nouuid" mkfs.xfs -q -f
fileSystem btrfs 128M "" "" mkfs.btrfs -q

printf '%s\n' "${summary[@]}"
if [ "$findings" -ne 0 ]; then
    echo "power cut: $findings crash points left the files in a state they must never be in"
    exit 1
fi
echo "power cut: at every crash point the input or the complete output was whole, nothing left behind"
