"""What check_vs_cat.py and fill_vs_cat.py share: their arguments, the
shared maps beside the repository and a command's wall time."""
import glob
import os
import subprocess
import sys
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


def shared_maps():
    """Every .bsp in ../shared/maps beside the repository, by name."""
    here = os.path.dirname(os.path.abspath(__file__))
    return sorted(glob.glob(os.path.join(here, "..", "..", "..", "..", "shared", "maps", "*.bsp")))


def wall_time(command, allowed):
    """(seconds, exit status) of one run with its output to /dev/null; exits on a status not allowed."""
    start = time.perf_counter()
    status = subprocess.call(command, stdout=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if status not in allowed:
        sys.exit("%s exited with %d" % (" ".join(command[:2]), status))
    return elapsed, status
