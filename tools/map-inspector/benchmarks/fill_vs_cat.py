"""Times `tessary-map fill` beside `cat` of the same maps: each map alone,
and every shared and held map at once.

usage: fill_vs_cat.py TESSARY_MAP [RUNS] [MAP...]

Runs each command RUNS times (default 50), alternating, after a warm-up that
puts the files in the page cache, all with their output to /dev/null, and
prints the median wall times and their ratios:

- each map alone, `fill MAP --ct 16 --t 16 -o OUT` against `cat MAP`,
  target 20x; without maps the largest .bsp in ../shared/maps;
- the shared maps and the repository's own (maps/) together, in one `fill
  --ct 16 --t 16 [--repair] -o FOLDER` of them all, one map per core at a
  time, against one `cat` of them all, target 4x; --repair is asked for
  when the tool knows it. The repository's maps go in under names of their
  own ("held-" and the name), as links, so that no result takes another's
  name.

The cores used are printed. OUT and FOLDER go to a temporary folder; the
fill writes a map when both teams reach 16 players at one round start
(exit 0) and nothing when one has no room (exit 1).
Exit status 0 when every target is met, 1 when one is not, 2 on a usage
error.
"""
import os
import subprocess
import sys
import tempfile

from timing import cores, held_maps, median_pair, read_arguments, shared_maps, time_each_map, verdict

TARGET = 20.0
TARGET_ALL = 4.0
TEAMS = ["--ct", "16", "--t", "16"]


def time_map(tool, path, runs, folder):
    fill = [tool, "fill", path] + TEAMS + ["-o", os.path.join(folder, "filled.bsp")]
    fill_median, cat_median, status = median_pair(fill, ["cat", path], runs, (0, 1))
    ratio = fill_median / cat_median
    print("%s, %d bytes, %d runs each, %s" % (os.path.basename(path), os.path.getsize(path), runs,
                                              "written" if status == 0 else "a team has no room, nothing written"))
    print("  tessary-map fill: %.2f ms (median)" % (fill_median * 1e3))
    print("  cat to /dev/null: %.2f ms (median)" % (cat_median * 1e3))
    print("  " + verdict(ratio, TARGET))
    return ratio <= TARGET


def knows_repair(tool):
    help_text = subprocess.run([tool, "--help"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    return b"--repair" in help_text


def time_all(tool, runs, folder):
    held = os.path.join(folder, "held")
    os.mkdir(held)
    maps = list(shared_maps())
    for path in held_maps():
        link = os.path.join(held, "held-" + os.path.basename(path))
        os.symlink(os.path.abspath(path), link)
        maps.append(link)
    repair = ["--repair"] if knows_repair(tool) else []
    fill = [tool, "fill"] + maps + TEAMS + repair + ["-o", os.path.join(folder, "all")]
    fill_median, cat_median, _ = median_pair(fill, ["cat"] + maps, runs, (0, 1))
    print("%d shared and held maps at once, %d bytes, %d runs each, %d cores%s" % (
        len(maps), sum(os.path.getsize(m) for m in maps), runs, cores(), ", with --repair" if repair else ""))
    print("  tessary-map fill: %.2f ms (median)" % (fill_median * 1e3))
    print("  cat to /dev/null: %.2f ms (median)" % (cat_median * 1e3))
    print("  " + verdict(fill_median / cat_median, TARGET_ALL))
    return fill_median / cat_median <= TARGET_ALL


def main(args):
    status = time_each_map(args, __doc__, "tessary-fill-", time_map)
    if status == 2:
        return 2
    tool, runs, _ = read_arguments(args, __doc__)
    with tempfile.TemporaryDirectory(prefix="tessary-fill-all-") as folder:
        met_all = time_all(tool, runs, folder)
    return 0 if status == 0 and met_all else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
