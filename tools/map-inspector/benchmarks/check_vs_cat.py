"""Times `tessary-map check` over maps beside `cat` of the same files.

usage: check_vs_cat.py TESSARY_MAP [RUNS] [MAP...]

Runs each command RUNS times (default 50), alternating, after a warm-up that
puts the files in the page cache, both with their output to /dev/null, and
prints the median wall time of each and their ratio against the 2x target.
Without maps it takes every .bsp in ../shared/maps beside the repository.
Exit status 0 when the target is met, 1 when it is not, 2 on a usage error.
"""
import glob
import os
import statistics
import subprocess
import sys
import time

TARGET = 2.0


def wall_time(command):
    start = time.perf_counter()
    # check exits 1 when it finds trouble: that is a result, not a failure.
    status = subprocess.call(command, stdout=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if status not in (0, 1):
        sys.exit("%s exited with %d" % (command[0], status))
    return elapsed


def main(args):
    if not args:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    tool, rest = args[0], args[1:]
    runs = 50
    if rest and rest[0].isdigit():
        runs, rest = int(rest[0]), rest[1:]
    maps = rest
    if not maps:
        here = os.path.dirname(os.path.abspath(__file__))
        shared = os.path.join(here, "..", "..", "..", "..", "shared", "maps")
        maps = sorted(glob.glob(os.path.join(shared, "*.bsp")))
    if not maps:
        print("no maps to time", file=sys.stderr)
        return 2
    check = [tool, "check"] + maps
    cat = ["cat"] + maps
    for _ in range(3):
        wall_time(cat)
        wall_time(check)
    times = {"check": [], "cat": []}
    for _ in range(runs):
        times["check"].append(wall_time(check))
        times["cat"].append(wall_time(cat))
    size = sum(os.path.getsize(m) for m in maps)
    check_median = statistics.median(times["check"])
    cat_median = statistics.median(times["cat"])
    ratio = check_median / cat_median
    print("%d maps, %d bytes, %d runs each" % (len(maps), size, runs))
    print("tessary-map check: %.2f ms (median)" % (check_median * 1e3))
    print("cat to /dev/null:  %.2f ms (median)" % (cat_median * 1e3))
    print("ratio %.2fx, target <= %.1fx: %s" % (ratio, TARGET, "met" if ratio <= TARGET else "MISSED"))
    return 0 if ratio <= TARGET else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
