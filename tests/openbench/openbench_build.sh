#!/bin/sh
# Does what an OpenBench worker does with a commit: unpacks a clean export of
# the tree (git archive of HEAD: uncommitted changes are not part of it),
# runs the root Makefile with a name, a compiler and a network block (a raw
# block whose file name has no extension), runs `./<name> bench` and reads
# its output as the worker does: every character that is not a letter, a
# digit or a space becomes a space, and the last line that names a node
# count (or a speed) gives it, the first match in that line counting. The
# count must be the bench program's. Registered as the CTest test
# "openbench_build".
#
#   openbench_build.sh SOURCE_DIR WORK_DIR CXX NETWORK_BLOCK BENCH_PROGRAM
set -eu
source_dir=$1
work_dir=$2
compiler=$3
network=$4
bench_program=$5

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

echo "make -j EXE=Quillfen-xyz CXX=$compiler EVALFILE=$evalfile (commit $(git -C "$source_dir" rev-parse --short HEAD))"
(cd "$work_dir/source" && make -j EXE=Quillfen-xyz "CXX=$compiler" "EVALFILE=$evalfile") \
    >"$work_dir/make.log" 2>&1 || { tail -n 40 "$work_dir/make.log"; fail "make failed"; }
[ -x "$work_dir/source/Quillfen-xyz" ] || fail "make left no ./Quillfen-xyz"
# Only the engine, without the tests: GoogleTest was not looked for.
if grep -q '^GTest_DIR' "$work_dir"/source/build-*/CMakeCache.txt; then
    fail "the Makefile's build looked for GoogleTest"
fi

(cd "$work_dir/source" && ./Quillfen-xyz bench </dev/null) >"$work_dir/bench.log" 2>&1 ||
    { tail -n 20 "$work_dir/bench.log"; fail "./Quillfen-xyz bench failed"; }

# The number of the first match of PATTERN (extended, any case) in the last
# line that has one.
read_number() {
    sed 's/[^a-zA-Z0-9 ][^a-zA-Z0-9 ]*/ /g' "$work_dir/bench.log" | tac | grep -i -m 1 -E "$1" |
        grep -i -o -E "$1" | head -n 1 | grep -o -E '[0-9]+' | head -n 1
}
space='[[:space:]]+'
nodes=$(read_number "[0-9]+${space}nodes|nodes${space}[0-9]+|nodes searched${space}[0-9]+")
nps=$(read_number "[0-9]+${space}nps|nps${space}[0-9]+|nodes second${space}[0-9]+")
[ -n "$nodes" ] || { tail -n 5 "$work_dir/bench.log"; fail "no node count in the bench output"; }
[ -n "$nps" ] || { tail -n 5 "$work_dir/bench.log"; fail "no speed in the bench output"; }

expected=$("$bench_program" | sed -n 's/^Total nodes: //p')
[ "$nodes" = "$expected" ] || fail "OpenBench reads $nodes nodes from ./Quillfen-xyz bench; the bench program counts $expected"
echo "OpenBench reads $nodes nodes and $nps nps, as the bench program counts"
rm -rf "$work_dir"
