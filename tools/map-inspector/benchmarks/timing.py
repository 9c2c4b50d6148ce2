"""What check_vs_cat.py, fill_vs_cat.py and repair_vs_fill.py share: their
arguments, the shared maps beside the repository and the repository's own,
the cores used, a command's wall time, two commands' medians and their
verdict, and the timing of each map in turn."""
import glob
import os
import statistics
import subprocess
import sys
import tempfile
import time


def read_arguments(args, doc):
    """TESSARY_MAP [RUNS] [MAP...] as (tool, runs, maps); None after printing the usage line."""
    if not args:
        print(doc.strip().splitlines()[2], file=sys.stderr)
        return None
    tool, rest = args[0], args[1:]
    runs = 50
    if rest and rest[0].isdigit():
        runs, rest = int(rest[0]), rest[1:]
    return tool, runs, rest


HERE = os.path.dirname(os.path.abspath(__file__))
SHARED_FOLDER = os.path.normpath(os.path.join(HERE, "..", "..", "..", "..", "shared", "maps"))
HELD_FOLDER = os.path.normpath(os.path.join(HERE, "..", "..", "..", "maps"))


def maps_in(folder):
    """Every .bsp in folder, by name, as the tool takes a folder."""
    return sorted(glob.glob(os.path.join(folder, "*.bsp")))


def shared_maps():
    """Every .bsp in ../shared/maps beside the repository, by name."""
    return maps_in(SHARED_FOLDER)


def held_maps():
    """The repository's own maps (maps/*.bsp)."""
    return maps_in(HELD_FOLDER)


def cores():
    """The processors this process may run on, as the tool counts them."""
    return len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else os.cpu_count()


def wall_time(command, allowed):
    """(seconds, exit status) of one run with its output to /dev/null; exits on a status not allowed."""
    start = time.perf_counter()
    status = subprocess.call(command, stdout=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if status not in allowed:
        sys.exit("%s exited with %d" % (" ".join(command[:2]), status))
    return elapsed, status


def median_pair(first, second, runs, allowed, second_allowed=(0,)):
    """The median wall times of two commands run alternately, after a warm-up
    that puts their files in the page cache, and the first's last status."""
    for _ in range(3):
        wall_time(second, second_allowed)
        wall_time(first, allowed)
    ones, twos, status = [], [], 0
    for _ in range(runs):
        elapsed, status = wall_time(first, allowed)
        ones.append(elapsed)
        twos.append(wall_time(second, second_allowed)[0])
    return statistics.median(ones), statistics.median(twos), status


def verdict(ratio, target, decimals=0):
    """The ratio against the target in words: "ratio 1.23x, target <= 4x: met" or MISSED."""
    return "ratio %.2fx, target <= %.*fx: %s" % (ratio, decimals, target, "met" if ratio <= target else "MISSED")


def time_each_map(args, doc, prefix, time_map):
    """The main of a script that times each map given (or the largest shared
    one) with time_map(tool, path, runs, folder) -> met; its exit status."""
    arguments = read_arguments(args, doc)
    if arguments is None:
        return 2
    tool, runs, maps = arguments
    maps = maps or sorted(shared_maps(), key=os.path.getsize)[-1:]
    if not maps:
        print("no maps to time", file=sys.stderr)
        return 2
    met = True
    with tempfile.TemporaryDirectory(prefix=prefix) as folder:
        for path in maps:
            met = time_map(tool, path, runs, folder) and met
    return 0 if met else 1
