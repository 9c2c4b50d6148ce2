"""Times `tessary-map check` of whole folders of maps beside `cat` of the same files.

usage: check_vs_cat.py TESSARY_MAP [RUNS] [MAP_OR_FOLDER...]

Runs each command RUNS times (default 50), alternating, after a warm-up that
puts the files in the page cache, both with their output to /dev/null, and
prints the cores used, the median wall time of each and their ratio against
the 1.5x target. Without maps it takes the folder ../shared/maps beside the
repository and the repository's own maps/ folder, each as a folder: the
tool does one map per core at a time.
Exit status 0 when the target is met, 1 when it is not, 2 on a usage error.
"""
import os
import statistics
import sys

from timing import HELD_FOLDER, SHARED_FOLDER, cores, maps_in, read_arguments, wall_time

TARGET = 1.5
# check exits 1 when it finds trouble: that is a result, not a failure.
CHECK_RESULTS = (0, 1)


def main(args):
    arguments = read_arguments(args, __doc__)
    if arguments is None:
        return 2
    tool, runs, named = arguments
    named = named or [f for f in (SHARED_FOLDER, HELD_FOLDER) if maps_in(f)]
    maps = [m for n in named for m in (maps_in(n) if os.path.isdir(n) else [n])]
    if not maps:
        print("no maps to time", file=sys.stderr)
        return 2
    check = [tool, "check"] + named
    cat = ["cat"] + maps
    for _ in range(3):
        wall_time(cat, (0,))
        wall_time(check, CHECK_RESULTS)
    times = {"check": [], "cat": []}
    for _ in range(runs):
        times["check"].append(wall_time(check, CHECK_RESULTS)[0])
        times["cat"].append(wall_time(cat, (0,))[0])
    size = sum(os.path.getsize(m) for m in maps)
    check_median = statistics.median(times["check"])
    cat_median = statistics.median(times["cat"])
    ratio = check_median / cat_median
    print("%d maps, %d bytes, %d runs each, %d cores" % (len(maps), size, runs, cores()))
    print("tessary-map check: %.2f ms (median)" % (check_median * 1e3))
    print("cat to /dev/null:  %.2f ms (median)" % (cat_median * 1e3))
    print("ratio %.2fx, target <= %.1fx: %s" % (ratio, TARGET, "met" if ratio <= TARGET else "MISSED"))
    return 0 if ratio <= TARGET else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
