#!/usr/bin/env python3
"""Writes the hand-made capture files of the seed corpus into fuzz/corpus/load/.

The files are committed; run this again only to change them. The demo capture
beside them comes from build/sigtrace_mkdemo.
"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "load")
FREQ = 150400000


def header(n, freq=FREQ, fmt=1):
    return struct.pack("<HIH", fmt, freq, n)


def sample(raw, ticks):
    ticks &= (1 << 48) - 1
    return struct.pack("<HIH", raw, ticks & 0xFFFFFFFF, ticks >> 32)


def name(text):
    data = text.encode("latin-1")[:40]
    return data + b"\0" * (40 - len(data))


def capture(samples, names=(), freq=FREQ, n=None):
    body = b"".join(sample(r, t) for r, t in samples)
    return header(len(samples) if n is None else n, freq) + body + b"".join(names)


# Two lines, D0 and D9, changing over a few samples.
BASIC = [(0x0000, 1000), (0x0201, 2000), (0x0001, 3500), (0x0000, 9000)]

SEEDS = {
    "empty": b"",
    "short_header": header(3)[:5],
    "samples_0": header(0),
    "samples_1": capture([(0x8001, 1234)]),
    "samples_6000": capture([(0x8000 | (i & 0xFF), 1000 + 37 * i) for i in range(6000)],
                            [name("D%d" % b) for b in range(8)]),
    "samples_6001": header(6001) + sample(0, 0) + sample(1, 1),
    "samples_truncated": capture(BASIC[:2], n=4),
    "frequency_0": capture(BASIC, freq=0),
    "frequency_1": capture(BASIC, [name("slow"), name("clock")], freq=1),
    "frequency_max": capture(BASIC, freq=0xFFFFFFFF),
    "equal_times": capture([(0x0000, 5000), (0x0001, 5000), (0x0000, 5000)]),
    "backward_times": capture([(0x0000, 9000), (0x0001, 5000), (0x0000, 1000)]),
    "wrap_48bit": capture([(0x0000, (1 << 48) - 300), (0x0004, (1 << 48) - 1), (0x0000, 0), (0x0004, 200)]),
    "name_unterminated": capture(BASIC, [b"0123456789abcdefghijklmnopqrstuvwxyzABCD", name("second")]),
    "names_short_section": capture(BASIC, [name("first"), b"sec"]),
    "names_control_chars": capture(BASIC, [b"tab\there" + b"\0" * 31, b"cr\r\nlf" + b"\0" * 34]),
    "all_lines": capture([(0x0000, 100), (0xFFFF, 200), (0x5555, 300), (0xAAAA, 400), (0x0000, 100000)],
                         [name("line %d" % b) for b in range(16)]),
    "format_2": header(2, fmt=2) + sample(0, 10) + sample(0x80, 20),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for file_name, data in SEEDS.items():
        with open(os.path.join(OUT, file_name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
