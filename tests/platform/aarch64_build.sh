#!/bin/sh
# The aarch64 build, made with Debian's cross compiler and run under
# qemu-aarch64: configures and builds it with the README's command, runs
# its unit tests, and checks that it computes what this machine's build
# computes: the same bench node count and the same self-play games.
#
#   aarch64_build.sh SOURCE_DIR BUILD_DIR GENERATOR NET BENCH DATAGEN
#
# NET is the embedded network (QUILLFEN_NET of the native build); BENCH and
# DATAGEN are the native build's programs to compare with. Installs
# g++-aarch64-linux-gnu and qemu-user with apt-get when they are missing.
set -eu
source_dir=$1
build_dir=$2
generator=$3
net=$4
native_bench=$5
native_datagen=$6
sysroot=/usr/aarch64-linux-gnu

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

if ! command -v aarch64-linux-gnu-g++ >/dev/null 2>&1 || ! command -v qemu-aarch64 >/dev/null 2>&1; then
    echo "aarch64 cross compiler or qemu-aarch64 not found; installing g++-aarch64-linux-gnu and qemu-user"
    if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null 2>&1; then
        fail "cannot install them (needs root and apt-get); install g++-aarch64-linux-gnu and qemu-user"
    fi
    export DEBIAN_FRONTEND=noninteractive
    packages="g++-aarch64-linux-gnu qemu-user"
    apt-get install -y $packages </dev/null >/dev/null ||
        { apt-get update </dev/null >/dev/null && apt-get install -y $packages </dev/null >/dev/null; } ||
        fail "apt-get install $packages failed"
fi

mkdir -p "$build_dir"
echo "configuring $build_dir"
cmake -S "$source_dir" -B "$build_dir" -G "$generator" -DCMAKE_BUILD_TYPE=Release -DQUILLFEN_ARCH=aarch64 \
    -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=aarch64 \
    -DCMAKE_CXX_COMPILER=aarch64-linux-gnu-g++ -DCMAKE_C_COMPILER=aarch64-linux-gnu-gcc \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=qemu-aarch64;-L;$sysroot" -DQUILLFEN_NET="$net" \
    >"$build_dir/configure.log" 2>&1 || { cat "$build_dir/configure.log"; fail "configure"; }
echo "building"
cmake --build "$build_dir" -j2 >"$build_dir/build.log" 2>&1 || { tail -n 60 "$build_dir/build.log"; fail "build"; }

echo "unit tests under qemu-aarch64"
ctest --test-dir "$build_dir" -LE deep -j2 >"$build_dir/ctest.log" 2>&1 || { cat "$build_dir/ctest.log"; fail "unit tests"; }
grep -E 'tests passed|tests failed' "$build_dir/ctest.log"

# The same search and evaluation: the bench node count at depth 8.
arm() { qemu-aarch64 -L "$sysroot" "$@"; }
native_nodes=$("$native_bench" 8 | grep '^Total nodes')
arm_nodes=$(arm "$build_dir/bench" 8 | grep '^Total nodes')
[ -n "$arm_nodes" ] && [ "$arm_nodes" = "$native_nodes" ] ||
    fail "bench 8: '$arm_nodes' on aarch64, '$native_nodes' here"
echo "bench 8: $arm_nodes on both"

# The same self-play games, byte for byte.
work=$build_dir/compare
mkdir -p "$work"
cat >"$work/openings.epd" <<'EPD'
rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1
rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2
rnbqkb1r/pppppppp/5n2/8/2PP4/8/PP2PPPP/RNBQKBNR b KQkq - 0 2
EPD
games="--games 6 --workers 1 --nodes 400 --max-plies 80 --balance-nodes 200 --hash 2 --seed 7"
"$native_datagen" $games --openings "$work/openings.epd" --out "$work/native.qfg" 2>/dev/null
arm "$build_dir/datagen" $games --openings "$work/openings.epd" --out "$work/aarch64.qfg" 2>/dev/null
[ -s "$work/native.qfg" ] || fail "datagen wrote no games"
cmp "$work/native.qfg" "$work/aarch64.qfg" || fail "datagen: the aarch64 games differ"
echo "datagen: the same $(wc -c <"$work/native.qfg") bytes of games on both"
