"""Times `tessary-map repair MAP -o OUT` beside `tessary-map fill MAP --ct 16 -o OUT`.

usage: repair_vs_fill.py TESSARY_MAP [RUNS] [MAP...]

Runs each command RUNS times (default 50), alternating, after a warm-up that
puts the file in the page cache, both with their output to /dev/null, and
prints for each map the median wall time of each and their ratio against
the target: the repair costs no more than the fill. Both write a whole map
(the counter-terrorists' fill is the one that writes on every shared map:
the largest has no terrorists' spot to fill from); OUT goes to a temporary
folder. Without maps it takes the largest .bsp in ../shared/maps beside the
repository. Exit status 0 when every map meets the target, 1 when one does
not, 2 on a usage error.
"""
import os
import sys

from timing import median_pair, time_each_map, verdict

TARGET = 1.0


def time_map(tool, path, runs, folder):
    repair = [tool, "repair", path, "-o", os.path.join(folder, "repaired.bsp")]
    fill = [tool, "fill", path, "--ct", "16", "-o", os.path.join(folder, "filled.bsp")]
    repair_median, fill_median, _ = median_pair(repair, fill, runs, (0, 1), (0, 1))
    ratio = repair_median / fill_median
    print("%s, %d bytes, %d runs each" % (os.path.basename(path), os.path.getsize(path), runs))
    print("  tessary-map repair:       %.2f ms (median)" % (repair_median * 1e3))
    print("  tessary-map fill --ct 16: %.2f ms (median)" % (fill_median * 1e3))
    print("  " + verdict(ratio, TARGET))
    return ratio <= TARGET


def main(args):
    return time_each_map(args, __doc__, "tessary-repair-", time_map)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
