#!/bin/sh
# Starts the programs of an x86 build on emulated processors, as a user with
# such a processor would (qemu-x86_64 -cpu MODEL), with "quit" on stdin.
#
#   processor_refusal.sh ARCH ENGINE PROGRAM...
#
# ARCH is the build's QUILLFEN_ARCH, ENGINE its engine binary, PROGRAM every
# program that carries the processor check. On a processor that lacks what
# the build needs, every program must refuse: status 1, nothing on stdout,
# one line on stderr naming a missing feature and the build to use instead.
# On a processor that has it, the engine must start as usual.
#
# The models: Nehalem has SSE4.2 and POPCNT but no AVX; "max" (everything
# QEMU emulates) has AVX2, BMI2 and FMA but no AVX-512.
set -eu
arch=$1
engine=$2
shift 2

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

if ! command -v qemu-x86_64 >/dev/null 2>&1; then
    echo "qemu-x86_64 not found; installing qemu-user"
    if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null 2>&1; then
        fail "cannot install qemu-user (needs root and apt-get); install qemu-user"
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y qemu-user </dev/null >/dev/null ||
        { apt-get update </dev/null >/dev/null && apt-get install -y qemu-user </dev/null >/dev/null; } ||
        fail "apt-get install qemu-user failed"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {  # run CPU PROGRAM: sets status, output in $work/out and $work/err
    status=0
    echo quit | timeout 120 qemu-x86_64 -cpu "$1" "$2" >"$work/out" 2>"$work/err" || status=$?
}

# expect_refusal CPU MISSING BUILD: every program refuses on CPU, naming the
# feature MISSING among what it lacks and recommending BUILD.
expect_refusal() {
    cpu=$1 missing=$2 build=$3
    count=0
    for program in $programs; do
        run "$cpu" "$program"
        name=$(basename "$program")
        [ "$status" = 1 ] || fail "$name on $cpu: exit status $status, expected 1 (stderr: $(cat "$work/err"))"
        [ ! -s "$work/out" ] || fail "$name on $cpu wrote to stdout: $(head -c 200 "$work/out")"
        [ "$(wc -l <"$work/err")" = 1 ] || fail "$name on $cpu: stderr is not one line: $(cat "$work/err")"
        line=$(cat "$work/err")
        case $line in
            "$name: this processor lacks"*" $missing"*", which this $arch build needs; use the $build build (cmake -DQUILLFEN_ARCH=$build)") ;;
            *) fail "$name on $cpu: unexpected refusal: $line" ;;
        esac
        count=$((count + 1))
    done
    echo "$cpu: $count programs refuse: $line"
}

# expect_start CPU: the engine starts, prints its banner and answers "quit".
expect_start() {
    run "$1" "$engine"
    [ "$status" = 0 ] || fail "engine on $1: exit status $status (stderr: $(cat "$work/err"))"
    [ ! -s "$work/err" ] || fail "engine on $1 wrote to stderr: $(cat "$work/err")"
    grep -q '^Quillfen' "$work/out" || fail "engine on $1: no banner: $(cat "$work/out")"
    echo "$1: the engine starts"
}

programs="$*"
case $arch in
    x86-64)
        expect_start Nehalem
        ;;
    x86-64-v3)
        expect_refusal Nehalem AVX2 x86-64
        expect_start max
        ;;
    x86-64-v4)
        expect_refusal Nehalem AVX2 x86-64
        expect_refusal max AVX512F x86-64-v3
        ;;
    *)
        fail "no emulated x86 processor for the build $arch"
        ;;
esac
