#!/usr/bin/env python3
"""Runs shell commands in turn, RUNS rounds, and prints each one's median CPU and wall time.

usage: median_times.py RUNS NAME=COMMAND...

Each round runs every command once, in the order given, so that a drift in the machine's speed
touches all of them alike. CPU time is user plus system time of every process the command
starts (the shell, and each side of a pipe), from the operating system's accounting of the
finished children. Output goes to /dev/null. Prints one line per command: NAME CPU_MS WALL_MS.
"""
import resource
import statistics
import subprocess
import sys
import time


def cpu_seconds_of_children():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def main():
    runs = int(sys.argv[1])
    commands = [argument.split("=", 1) for argument in sys.argv[2:]]
    cpu = {name: [] for name, _ in commands}
    wall = {name: [] for name, _ in commands}
    for _ in range(runs):
        for name, command in commands:
            cpu_before = cpu_seconds_of_children()
            wall_before = time.perf_counter()
            subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL)
            wall[name].append(time.perf_counter() - wall_before)
            cpu[name].append(cpu_seconds_of_children() - cpu_before)
    for name, _ in commands:
        print(
            name,
            f"{statistics.median(cpu[name]) * 1000:.1f}",
            f"{statistics.median(wall[name]) * 1000:.1f}",
        )


if __name__ == "__main__":
    main()
