"""Times `tessary-map fill MAP --ct 16 --t 16 -o OUT` beside `cat` of the map.

usage: fill_vs_cat.py TESSARY_MAP [RUNS] [MAP...]

Runs each command RUNS times (default 50), alternating, after a warm-up that
puts the file in the page cache, both with their output to /dev/null, and
prints for each map the median wall time of each and their ratio against
the 20x target. OUT goes to a temporary folder; the fill writes it when
both teams reach 16 players at one round start (exit 0) and writes nothing
when one has no room (exit 1). Without maps it takes the largest .bsp in
../shared/maps beside the repository.
Exit status 0 when every map meets the target, 1 when one does not, 2 on a
usage error.
"""
import os
import statistics
import sys
import tempfile

from timing import read_arguments, shared_maps, wall_time

TARGET = 20.0


def time_map(tool, path, runs, folder):
    out = os.path.join(folder, "filled.bsp")
    fill = [tool, "fill", path, "--ct", "16", "--t", "16", "-o", out]
    cat = ["cat", path]
    for _ in range(3):
        wall_time(cat, (0,))
        wall_time(fill, (0, 1))
    fills, cats, status = [], [], 0
    for _ in range(runs):
        elapsed, status = wall_time(fill, (0, 1))
        fills.append(elapsed)
        cats.append(wall_time(cat, (0,))[0])
    fill_median, cat_median = statistics.median(fills), statistics.median(cats)
    ratio = fill_median / cat_median
    print("%s, %d bytes, %d runs each, %s" % (os.path.basename(path), os.path.getsize(path), runs,
                                              "written" if status == 0 else "a team has no room, nothing written"))
    print("  tessary-map fill: %.2f ms (median)" % (fill_median * 1e3))
    print("  cat to /dev/null: %.2f ms (median)" % (cat_median * 1e3))
    print("  ratio %.2fx, target <= %.0fx: %s" % (ratio, TARGET, "met" if ratio <= TARGET else "MISSED"))
    return ratio <= TARGET


def main(args):
    arguments = read_arguments(args, __doc__)
    if arguments is None:
        return 2
    tool, runs, maps = arguments
    maps = maps or sorted(shared_maps(), key=os.path.getsize)[-1:]
    if not maps:
        print("no maps to time", file=sys.stderr)
        return 2
    met = True
    with tempfile.TemporaryDirectory(prefix="tessary-fill-") as folder:
        for path in maps:
            met = time_map(tool, path, runs, folder) and met
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
