"""An independent model of the drill sheet, used to write the expected-sheet fixtures.

It is written from the documented behaviour (the random-number recurrence and its seeding from
the clock, the draw order and shaping, the cell layout), not from the program's code, and it
handles only what a sheet needs: whole operands from 1 to 144 and the kinds 1 to 5 after the
argument has been read as a number. Run it to (re)write the fixtures:

    python3 reference_sheet.py fixtures/

Each fixture was then checked by hand as described in fixtures/README.md.
"""

import math
import struct
import sys

MULTIPLIER = 0xFD43FD
INCREMENT = 0xC39EC3
MODULUS = 1 << 24


def single(x: float) -> float:
    """x rounded to the nearest IEEE single."""
    return struct.unpack("<f", struct.pack("<f", x))[0]


def seed_for_clock(h: int, m: int, s: int, c: int) -> int:
    hundredths = ((h * 60 + m) * 60 + s) * 100 + c
    seconds = single(hundredths / 100)
    bits = struct.unpack("<I", struct.pack("<f", seconds))[0] ^ 0x80000000  # negate by sign bit
    pattern = struct.unpack("<Q", struct.pack("<d", struct.unpack("<f", struct.pack("<I", bits))[0]))[0]
    high, middle = (pattern >> 48) & 0xFFFF, (pattern >> 32) & 0xFFFF
    return (high ^ middle) << 8  # the starting seed's low byte is 0


class Source:
    def __init__(self, seed: int):
        self.seed = seed

    def draw(self, count: int) -> int:
        """floor(count * r) + 1 for the next value r = seed / 2^24."""
        self.seed = (self.seed * MULTIPLIER + INCREMENT) % MODULUS
        return (self.seed * count) // MODULUS + 1


def operator_for(kind: float, source: Source) -> str:
    if kind == 5:
        return "+-*/"[source.draw(4) - 1]
    index = round(kind)  # ties to even, as the operator choice rounds
    return "+-*/"[index - 1] if 1 <= index <= 4 else ""


def problems(kind: float, seed: int):
    source = Source(seed)
    result = []
    for _ in range(60):
        left, right = source.draw(12), source.draw(12)
        op = operator_for(kind, source)
        if op == "-" and right > left:
            left, right = right, left
        elif op == "/":
            left = left * right
        result.append((left, op, right))
    return result


def answer(left: int, op: str, right: int) -> int:
    return {"+": left + right, "-": left - right, "*": left * right, "/": left // right}[op]


def sheet(kind: float, seed: int) -> bytes:
    drawn = problems(kind, seed)
    out = bytearray()
    for n, (left, op, right) in enumerate(drawn, start=1):
        out += f"{left:3d} {op or ' '} {right:2d} = _______        ".encode()
        if n % 3 == 0:
            out += b"\r\n" * 3
    out += b"\x0c\r\n"
    for n, (left, op, right) in enumerate(drawn, start=1):
        out += f"{left:3d} {op or ' '} {right:2d} = {answer(left, op, right):3d}            ".encode()
        if n % 3 == 0:
            out += b"\r\n" * 3
    assert len(out) == 3363
    return bytes(out)


# (fixture name, typed argument, the kind it reads as, clock "HH:MM:SS.CC")
FIXTURES = [
    ("kind1-0815.prn", "1", 1, "08:15:30.45"),
    ("kind2-1200.prn", "2", 2, "12:00:00.00"),
    ("kind3-1347.prn", "3", 3, "13:47:05.10"),
    ("kind4-0930.prn", "4", 4, "09:30:15.25"),
    ("kind5-1605.prn", "5", 5, "16:05:59.99"),
    ("kind5-0000.prn", "5", 5, "00:00:00.00"),
    ("kind1-2359.prn", "1", 1, "23:59:59.99"),
    ("arg0.99999999-1030.prn", "0.99999999", 1, "10:30:00.00"),
    ("arg4.5-1030.prn", "4.5", 4.5, "10:30:00.00"),
    ("arg2.5-1030.prn", "2.5", 2.5, "10:30:00.00"),
    ("argH3-1030.prn", "&H3", 3, "10:30:00.00"),
]


def clock_fields(text: str):
    hms, cc = text.split(".")
    h, m, s = (int(x) for x in hms.split(":"))
    return h, m, s, int(cc)


if __name__ == "__main__":
    target = sys.argv[1] if len(sys.argv) > 1 else "fixtures"
    for name, _, kind, clock in FIXTURES:
        with open(f"{target}/{name}", "wb") as f:
            f.write(sheet(kind, seed_for_clock(*clock_fields(clock))))
