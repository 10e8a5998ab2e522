#!/bin/sh
# Does what an OpenBench worker does with a commit: unpacks a clean export of
# the tree (git archive of HEAD: uncommitted changes are not part of it),
# runs the root Makefile with a name, a compiler and a network block (a raw
# block whose file name has no extension), runs `./<name> bench` and reads
# its output as the worker does: every character that is not a letter, a
# digit or a space becomes a space, and the last line that names a node
# count (or a speed) gives it, the first match in that line counting. The
# count must be the bench program's and the CMake engine's. The build runs
# on a PATH that holds only make, the compiler and its assembler and linker,
# Python 3 and a few basic tools: no cmake, no xz. A second build, from the
# first one's folder, embeds the same block compressed with xz under a name
# without an extension (unpacked with Python's lzma module) and must give
# the same count. Registered as the CTest test "openbench_build".
#
#   openbench_build.sh SOURCE_DIR WORK_DIR CXX NETWORK_BLOCK BENCH_PROGRAM ENGINE
set -eu
source_dir=$1
work_dir=$2
compiler=$3
network=$4
bench_program=$5
engine=$6

fail() {
    echo "openbench_build: $*" >&2
    exit 1
}

git -C "$source_dir" rev-parse --verify -q HEAD >/dev/null ||
    { echo "skipped: $source_dir has no git commit to export"; exit 77; }

rm -rf "$work_dir"
mkdir -p "$work_dir/source"
git -C "$source_dir" archive --format=tar HEAD | tar -xf - -C "$work_dir/source"
# The worker names a network by its hash, without an extension.
evalfile="$work_dir/$(sha256sum "$network" | cut -c1-8)"
cp "$network" "$evalfile"

# A PATH with what a worker is known to have, and nothing of the CMake build.
tools="$work_dir/tools"
mkdir -p "$tools"
python=$(python3 -c 'import sys; print(sys.executable)') || fail "no python3 on the PATH"
ln -s "$python" "$tools/python3"
for tool in make "$compiler" as ld sh sed mkdir cp cmp rm cat; do
    path=$(command -v "$tool") || fail "no '$tool' on the PATH"
    [ -e "$tools/$(basename "$tool")" ] || ln -s "$path" "$tools/$(basename "$tool")"
done
for absent in cmake xz; do
    if (PATH="$tools"; command -v "$absent") >/dev/null 2>&1; then fail "the build's PATH has $absent"; fi
done

# build EVALFILE LOG: make EXE=Quillfen-xyz CXX=... EVALFILE=... on that PATH,
# then ./Quillfen-xyz bench into bench.log. A worker runs `make -j`; two jobs
# show the same ordering faults on a shared machine.
build() {
    echo "make -j2 EXE=Quillfen-xyz CXX=$compiler EVALFILE=$1 (commit $(git -C "$source_dir" rev-parse --short HEAD))"
    rm -f "$work_dir/source/Quillfen-xyz"
    (cd "$work_dir/source" && PATH="$tools" make -j2 EXE=Quillfen-xyz "CXX=$compiler" "EVALFILE=$1") \
        >"$work_dir/$2" 2>&1 || { tail -n 40 "$work_dir/$2"; fail "make failed"; }
    [ -x "$work_dir/source/Quillfen-xyz" ] || fail "make left no ./Quillfen-xyz"
    (cd "$work_dir/source" && ./Quillfen-xyz bench </dev/null) >"$work_dir/bench.log" 2>&1 ||
        { tail -n 20 "$work_dir/bench.log"; fail "./Quillfen-xyz bench failed"; }
}

# The number of the first match of PATTERN (extended, any case) in the last
# line that has one.
read_number() {
    sed 's/[^a-zA-Z0-9 ][^a-zA-Z0-9 ]*/ /g' "$work_dir/bench.log" | tac | grep -i -m 1 -E "$1" |
        grep -i -o -E "$1" | head -n 1 | grep -o -E '[0-9]+' | head -n 1
}
space='[[:space:]]+'
# The node count OpenBench reads from bench.log.
read_bench() {
    nodes=$(read_number "[0-9]+${space}nodes|nodes${space}[0-9]+|nodes searched${space}[0-9]+")
    nps=$(read_number "[0-9]+${space}nps|nps${space}[0-9]+|nodes second${space}[0-9]+")
    [ -n "$nodes" ] || { tail -n 5 "$work_dir/bench.log"; fail "no node count in the bench output"; }
    [ -n "$nps" ] || { tail -n 5 "$work_dir/bench.log"; fail "no speed in the bench output"; }
}

expected=$("$bench_program" | sed -n 's/^Total nodes: //p')
cmake_engine=$("$engine" bench </dev/null | tail -n 1 | cut -d' ' -f1)
[ "$cmake_engine" = "$expected" ] ||
    fail "the CMake engine's bench counts $cmake_engine nodes; the bench program counts $expected"

build "$evalfile" make.log
read_bench
[ "$nodes" = "$expected" ] || fail "OpenBench reads $nodes nodes from ./Quillfen-xyz bench; the CMake build counts $expected"
echo "OpenBench reads $nodes nodes and $nps nps, as the CMake build counts"

# The same block as xz, named by its hash, built in the same folder.
packed="$work_dir/$(sha256sum "$network" | cut -c9-16)"
"$python" -c 'import lzma, shutil, sys
with open(sys.argv[1], "rb") as raw, lzma.open(sys.argv[2], "wb", preset=0) as out:
    shutil.copyfileobj(raw, out)' "$network" "$packed"
build "$packed" make-xz.log
grep -q 'stage_network.py' "$work_dir/make-xz.log" || fail "the xz block was not staged"
read_bench
[ "$nodes" = "$expected" ] || fail "with the xz block OpenBench reads $nodes nodes; the CMake build counts $expected"
echo "with the xz block, named without an extension, as well"
rm -rf "$work_dir"
