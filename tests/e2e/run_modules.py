"""Runs the end-to-end test modules, several at a time.

Each module starts its own Xvfb and programs on free ports, so modules can run
side by side. VELORA_E2E_JOBS sets how many run at once (default: half the
cores, at least 1, at most 4). Each module's output is printed whole when it
ends; the exit status is non-zero when any module failed.
"""

import glob
import os
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor, as_completed

HERE = os.path.dirname(os.path.abspath(__file__))
# The modules that take longest start first, so that none of them is left
# running alone at the end.
LONGEST = ("test_fast_drawing", "test_headless", "test_stream", "test_movies", "test_effects")


def default_jobs():
    return max(1, min(4, (os.cpu_count() or 2) // 2))


def run_module(name, extra):
    start = time.time()
    proc = subprocess.run([sys.executable, "-m", "unittest", "-v", name] + extra, cwd=HERE,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return name, proc.returncode, proc.stdout, time.time() - start


def main():
    jobs = int(os.environ.get("VELORA_E2E_JOBS", "0") or 0) or default_jobs()
    extra = sys.argv[1:]
    names = sorted(os.path.splitext(os.path.basename(p))[0] for p in glob.glob(os.path.join(HERE, "test_*.py")))
    names.sort(key=lambda n: LONGEST.index(n) if n in LONGEST else len(LONGEST))
    failed = []
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        futures = [pool.submit(run_module, n, extra) for n in names]
        for future in as_completed(futures):
            name, rc, out, seconds = future.result()
            print("==== %s: %s in %.0f s" % (name, "ok" if rc == 0 else "FAILED", seconds))
            print(out, flush=True)
            if rc != 0:
                failed.append(name)
    print("%d modules, %d at a time; failed: %s" % (len(names), jobs, " ".join(failed) or "none"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
