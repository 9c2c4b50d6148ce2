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
import sys

from timing import HELD_FOLDER, SHARED_FOLDER, cores, maps_in, median_pair, read_arguments, verdict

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
    check_median, cat_median, _ = median_pair(check, cat, runs, CHECK_RESULTS)
    size = sum(os.path.getsize(m) for m in maps)
    ratio = check_median / cat_median
    print("%d maps, %d bytes, %d runs each, %d cores" % (len(maps), size, runs, cores()))
    print("tessary-map check: %.2f ms (median)" % (check_median * 1e3))
    print("cat to /dev/null:  %.2f ms (median)" % (cat_median * 1e3))
    print(verdict(ratio, TARGET, 1))
    return 0 if ratio <= TARGET else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
