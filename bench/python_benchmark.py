"""Times the installed pruefziffer package against plain Python, in one run.

- compute_many over random codes of 8 to 20 characters (10**6 by default), against a plain
  Python loop over the same rules, as str and as bytes;
- one compute call against one len call on the same code, each less the cost of timeit's
  empty loop.

Run it with a Python that has the package installed, for instance
    build/python/venv/bin/python bench/python_benchmark.py
"""

import argparse
import random
import time
import timeit

import pruefziffer

ACCEPTED = "0123456789*-abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"


def character_values():
    """Each accepted character's value: digits their own, letters their lower case's code
    modulo 10, the separators 0."""
    values = {character: int(character) for character in "0123456789"}
    values.update({character: ord(character.lower()) % 10 for character in ACCEPTED[12:]})
    values.update({"*": 0, "-": 0})
    return values


VALUES = character_values()
DOUBLED = [0, 2, 4, 6, 8, 1, 3, 5, 7, 9]


def python_check_digit(code):
    """The check character in plain Python: the yardstick that compute_many is held against."""
    total = 0
    weight_two = True
    for character in code:
        value = VALUES.get(character)
        if value is None:
            return "?"
        total += DOUBLED[value] if weight_two else value
        weight_two = not weight_two
    return str(total % 10)


def best_time(function, repeat):
    """The shortest of `repeat` runs of function(), in seconds, and its result."""
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        result = function()
        best = min(best, time.perf_counter() - start)
    return best, result


def compare_bulk(codes, repeat):
    python_seconds, expected = best_time(lambda: [python_check_digit(c) for c in codes], repeat)
    print(f"{len(codes)} codes, Python loop: {python_seconds:.3f} s")
    for label, forms in [("str", codes), ("bytes", [code.encode() for code in codes])]:
        many_seconds, checks = best_time(lambda: pruefziffer.compute_many(forms), repeat)
        if checks != expected:
            raise SystemExit(f"compute_many on {label} and the Python loop disagree")
        print(
            f"{len(codes)} codes as {label}, compute_many: {many_seconds:.3f} s "
            f"({many_seconds / len(codes) * 1e9:.0f} ns a code), "
            f"{python_seconds / many_seconds:.0f} times as fast as the Python loop"
        )


def call_cost(statement, code, calls, repeat):
    """Nanoseconds a call of `statement`, less those of timeit's empty loop."""
    namespace = {"code": code, "compute": pruefziffer.compute}
    loop = min(timeit.repeat("pass", number=calls, repeat=repeat)) / calls
    run = min(timeit.repeat(statement, number=calls, repeat=repeat, globals=namespace)) / calls
    return (run - loop) * 1e9


def compare_call(code, calls, repeat):
    compute_ns = call_cost("compute(code)", code, calls, repeat)
    len_ns = call_cost("len(code)", code, calls, repeat)
    print(
        f"one call on {code!r}: compute {compute_ns:.1f} ns, len {len_ns:.1f} ns, "
        f"{compute_ns / len_ns:.2f} times as long"
    )


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--codes", type=int, default=10**6, help="codes for the bulk comparison")
    parser.add_argument("--calls", type=int, default=10**6, help="calls for the one-call timing")
    parser.add_argument("--repeat", type=int, default=3, help="runs of each, the best counted")
    arguments = parser.parse_args()

    rng = random.Random(12)
    codes = ["".join(rng.choices(ACCEPTED, k=rng.randint(8, 20))) for _ in range(arguments.codes)]
    print(f"pruefziffer {pruefziffer.__version__}; best of {arguments.repeat} runs")
    compare_bulk(codes, arguments.repeat)
    compare_call("DE-12*ab3456", arguments.calls, arguments.repeat)
    compare_call(b"DE-12*ab3456", arguments.calls, arguments.repeat)


if __name__ == "__main__":
    main()
