#!/usr/bin/env python3
"""Stages a network block for embedding: stage_network.py INPUT OUTPUT SIZE

Copies or unpacks INPUT to OUTPUT and refuses a block that is not SIZE bytes.
What INPUT holds is told by its first bytes, not by its name (OpenBench
stores uploaded networks under their hash, without an extension):

  FD 37 7A 58 5A 00  xz, unpacked with Python's lzma module
  28 B5 2F FD        zstd, unpacked by the zstd program
  anything else      a raw block, copied

OUTPUT is written as OUTPUT.part and renamed when complete, so a failed or
interrupted run never leaves a block that looks staged. The root Makefile
runs this; the CMake build stages with cmake/stage_network.cmake, which runs
this script for an xz block where the xz program is missing. Exit status 1
with one line on stderr when the block cannot be staged.
"""

import lzma
import os
import shutil
import subprocess
import sys

XZ_MAGIC = b"\xfd7zXZ\x00"
ZSTD_MAGIC = b"\x28\xb5\x2f\xfd"


def kind_of(path):
    with open(path, "rb") as f:
        head = f.read(6)
    if head.startswith(XZ_MAGIC):
        return "xz"
    if head.startswith(ZSTD_MAGIC):
        return "zstd"
    return "raw"


def stage(source, output, size):
    kind = kind_of(source)
    part = output + ".part"
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    try:
        if kind == "xz":
            with lzma.open(source, "rb") as unpacked, open(part, "wb") as out:
                shutil.copyfileobj(unpacked, out, 1 << 20)
        elif kind == "zstd":
            if shutil.which("zstd") is None:
                raise RuntimeError("'%s' is zstd-compressed and needs the program zstd "
                                   "(Debian package zstd)" % source)
            with open(part, "wb") as out:
                if subprocess.run(["zstd", "-dc", source], stdout=out).returncode != 0:
                    raise RuntimeError("'zstd -dc %s' failed" % source)
        else:
            shutil.copyfile(source, part)
        staged = os.path.getsize(part)
        if staged != size:
            what = "unpacks to" if kind != "raw" else "is"
            raise RuntimeError("'%s' (%s) %s %d bytes; a network block must be exactly %d bytes"
                               % (source, kind, what, staged, size))
        os.replace(part, output)
    except BaseException:
        if os.path.exists(part):
            os.remove(part)
        raise


def main(argv):
    if len(argv) != 4:
        sys.stderr.write("usage: stage_network.py INPUT OUTPUT SIZE\n")
        return 2
    source, output, size = argv[1], argv[2], int(argv[3])
    try:
        stage(source, output, size)
    except (OSError, RuntimeError, lzma.LZMAError, EOFError) as e:
        sys.stderr.write("network block: %s\n" % e)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
