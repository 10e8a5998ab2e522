#!/bin/sh
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) for the processor family ARCH (QUILLFEN_ARCH)
# and gives each a run of SECONDS on its seed corpus. Registered as the CTest
# test "fuzz_short"; fails on any finding.
#
#   run_fuzz.sh SOURCE_DIR BUILD_DIR NETWORK_FILE GENERATOR SECONDS ARCH
set -eu
source_dir=$1
build_dir=$2
net_file=$3
generator=$4
seconds=$5
arch=$6
fuzz_dir=$source_dir/tests/fuzz

mkdir -p "$build_dir"

# A compiler that can link a libFuzzer target, installed when missing.
find_compiler() {
    for cxx in clang++ clang++-14; do
        if command -v "$cxx" >/dev/null 2>&1; then
            printf '#include <cstddef>\n#include <cstdint>\nextern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n' \
                >"$build_dir/probe.cpp"
            if "$cxx" -fsanitize=fuzzer,address,undefined "$build_dir/probe.cpp" \
                -o "$build_dir/probe" >/dev/null 2>&1; then
                echo "$cxx"
                return 0
            fi
        fi
    done
    return 1
}

if ! cxx=$(find_compiler); then
    echo "clang with libFuzzer not found; installing clang and libclang-rt-14-dev"
    if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null 2>&1; then
        echo "FAILED: cannot install clang (needs root and apt-get); install clang and libclang-rt-14-dev" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y clang libclang-rt-14-dev </dev/null ||
        { apt-get update </dev/null && apt-get install -y clang libclang-rt-14-dev </dev/null; }
    if ! cxx=$(find_compiler); then
        echo "FAILED: clang++ -fsanitize=fuzzer still does not link after the install" >&2
        exit 1
    fi
fi
echo "compiler: $(command -v "$cxx")"

if [ ! -f "$net_file" ]; then
    echo "FAILED: network block $net_file is missing (build the engine first)" >&2
    exit 1
fi

cmake -S "$fuzz_dir" -B "$build_dir" -G "$generator" -DCMAKE_CXX_COMPILER="$cxx" \
    -DQUILLFEN_NET_FILE="$net_file" -DQUILLFEN_ARCH="$arch" >"$build_dir/configure.log" 2>&1 ||
    { cat "$build_dir/configure.log"; exit 1; }
cmake --build "$build_dir" -j2 >"$build_dir/build.log" 2>&1 ||
    { tail -n 60 "$build_dir/build.log"; exit 1; }

status=0
for target in fen commands games; do
    corpus=$build_dir/corpus/$target
    artifacts=$build_dir/artifacts
    mkdir -p "$corpus" "$artifacts"
    log=$build_dir/fuzz_$target.log
    echo "fuzz_$target: ${seconds}s on tests/fuzz/corpus/$target"
    # New inputs go to the build tree's corpus; the seeds stay untouched.
    if "$build_dir/fuzz_$target" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 \
        -dict="$fuzz_dir/$target.dict" -artifact_prefix="$artifacts/$target-" \
        -print_final_stats=1 "$corpus" "$fuzz_dir/corpus/$target" </dev/null >"$log" 2>&1; then
        grep -E '^Done [0-9]+ runs' "$log" || true
    else
        echo "FAILED: fuzz_$target found a fault; the input is in $artifacts" >&2
        grep -v -E '^(#[0-9]+|"|###)' "$log" | tail -n 80 >&2
        status=1
    fi
done
exit $status
