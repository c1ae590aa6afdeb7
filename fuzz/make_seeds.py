#!/usr/bin/env python3
"""Writes the hand-made seeds: capture files into fuzz/corpus/load/, value
change dumps into fuzz/corpus/vcd/, large capture files (after their mark
and magic) into fuzz/corpus/ldat/, command lines into fuzz/corpus/cmdline/,
the kernel's texts into fuzz/corpus/kernel/,
terminal bytes into fuzz/corpus/keys/ and key scripts into
fuzz/corpus/graph_keys/, -s terms with dumps into fuzz/corpus/select/,
libsigrokdecode's decoder options with changes into fuzz/corpus/srd/ and
files of every kind into fuzz/corpus/loadpath/.

The files are committed; run this again only to change them. The demo capture
beside them comes from build/sigtrace_mkdemo.
"""
import os
import struct

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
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


HEADER = "$timescale 1 ns $end\n$scope module top $end\n$var wire 1 ! clk $end\n$upscope $end\n$enddefinitions $end\n"

VCD_SEEDS = {
    "minimal.vcd": HEADER + "#0\n0!\n#10\n1!\n#20\n0!\n",
    "scopes.vcd": "$date today $end\n$version some tool $end\n$comment nested scopes $end\n"
                  "$timescale 10ps $end\n$scope module top $end\n$var wire 1 ! a $end\n"
                  "$scope task inner $end\n$var reg 1 \" b [3] $end\n$var wire 1 ! a_again $end\n"
                  "$upscope $end\n$upscope $end\n$enddefinitions $end\n"
                  "$dumpvars\n0!\n1\"\n$end\n#5\n1!\n#7\n0\"\n#300\n0!\n",
    "xz_values.vcd": HEADER.replace("clk $end", "clk $end\n$var wire 1 # en $end") +
                     "#0\n$dumpvars\nx!\nz#\n$end\n#1\n1!\nZ#\n#2\nX!\n1#\n#3\n0!\n",
    "vector.vcd": HEADER.replace("1 ! clk", "8 ! bus") + "#0\nb00000000 !\n#5\nb10100101 !\n",
    "bit_as_vector.vcd": HEADER + "#0\nb0 !\n#5\nb1 !\n#9\nbx !\n",
    "truncated_header.vcd": "$timescale 1 ns $end\n$scope module top $end\n$var wire 1 ! cl",
    "seconds.vcd": HEADER.replace("1 ns", "100 s") + "#0\n0!\n#1\n1!\n#2\n0!\n",
    "femtoseconds.vcd": HEADER.replace("1 ns", "1 fs") + "#0\n0!\n#400\n1!\n#900\n0!\n#1000000\n1!\n"
                        "#5000000\n0!\n#5000400\n1!\n#5000900\n0!\n#7000000\n1!\n",
    # One fs beyond 2^48 of them: 10 fs ticks, a change merged.
    "femtoseconds_span.vcd": HEADER.replace("1 ns", "1 fs") + "#0\n0!\n#3\n1!\n#4\n0!\n#12\n1!\n#281474976710656\n0!\n",
    "time_backwards.vcd": HEADER + "#10\n0!\n#5\n1!\n",
    "dumpoff.vcd": HEADER + "$comment a note $end\n#0\n1!\n$dumpoff\nx!\n$end\n#4\n$dumpon\n0!\n$end\n",
    "sixteen_lines.vcd": "$timescale 1 us $end\n" +
                         "".join("$var wire 1 %s s%d $end\n" % (chr(33 + k), k) for k in range(16)) +
                         "$enddefinitions $end\n#0\n" + "".join("0%s\n" % chr(33 + k) for k in range(16)) +
                         "#1\n" + "".join("1%s\n" % chr(33 + k) for k in range(0, 16, 2)) +
                         "#2\n" + "".join("1%s\n" % chr(33 + k) for k in range(1, 16, 2)),
    "seventeen_lines.vcd": "".join("$var wire 1 %s s%d $end\n" % (chr(33 + k), k) for k in range(17)) +
                           "$enddefinitions $end\n#0\n",
    "no_changes.vcd": HEADER,
    # What other writers write: a byte-order mark, CR LF, upper-case units, no
    # $end after $enddefinitions, $vcdclose; CR-only line ends; std_logic's
    # nine values; what cannot be a line beside what can; a split vector.
    "habits.vcd": "\xef\xbb\xbf$comment x $end\r\n$timescale 10 NS $end\r\n$var wire 1 ! a $end\r\n$enddefinitions\r\n"
                  "#0\r\n0!\r\n$comment y $end\r\n#3\r\n1!\r\n$vcdclose #9 $end\r\n",
    "cr_only.vcd": "$timescale 1 us $end\r$var wire 1 a SCL $end\r$enddefinitions $end\r#0\r1a\r#5\r0a\r#9\r",
    "std_logic.vcd": HEADER.replace("wire", "reg") + "#0\nU!\n#1\nH!\n#2\nL!\n#3\nW!\n#4\n-!\n#5\n1!\n",
    "skipped.vcd": "$timescale 1 ps $end\n$scope module top $end\n$var event 1 ! ev $end\n$var real 1 \" v $end\n"
                   "$var integer 32 # n [31:0] $end\n$var reg 4 $ count [3:0] $end\n$var string 1 % s $end\n"
                   "$scope module fast $end\n$var reg 1 & state $end\n$upscope $end\n"
                   "$scope module slow $end\n$var reg 1 ' state $end\n$upscope $end\n$upscope $end\n"
                   "$enddefinitions $end\n#0\n$dumpvars\n1!\nr0 \"\nb0 #\nb0 $\nsHi %\n0&\n0'\n$end\n"
                   "#5250\n1&\nb1 $\nr0.5 \"\n#10500\n$dumpoff\nx&\nx'\nbx $\n$end\n#20000\n$dumpon\n1'\n0&\n$end\n#30000\n",
    "wide.vcd": "$timescale 1ps $end\n" +
                "".join("$var wire 1 %s in%d $end\n" % (chr(35 + k), k) for k in range(20)) +
                "$enddefinitions $end\n#0\n" + "".join("0%s\n" % chr(35 + k) for k in range(20)) +
                "#1000\n" + "".join("1%s\n" % chr(35 + k) for k in range(18)) + "#2000\n",
}


# Command lines: the words after the program's name, NUL between them.
CMDLINE_SEEDS = {
    "export_options": "-b0x278\0-o2,0xcb\0-d0=CLK\0-f150M\0-e\0CAP",
    "absolute_port": "-o0x37a,12",
    "dos_options": "/b0x3bc\0/o2,0xcb\0/d15=BUSY",
    "usage": "-f2899999K\0-h",
    "frequency_k": "-fK",
    "frequency_too_big": "-f4294967296",
    "two_modes": "-e\0-v\0X",
    "mode_without_name": "-c",
    "unknown_and_two_names": "-q\0a\0b",
    "line_out_of_range": "-d16=x",
    "register_past_the_last_port": "-b0xFFFE\0-o2,1",
    "absolute_path": "/home/me/CAPTURE.DAT\0-p",
}

# Terminal bytes; read in pairs they are also key events (a host key, its modifiers).
KEYS_SEEDS = {
    "cursor_keys": "\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1b[H\x1b[F\x1b[1~\x1b[4~",
    "function_keys": "\x1bOP\x1bOQ\x1b[15~\x1b[21~\x1b[[A\x1b[[E",
    "editing_keys": "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
    "meta_keys": "\x1bx\x1bf\x1b1\x1b0\x1b\x1b",
    "plain": "abc\r\n\x7f\x08\t\x00 ~",
    "utf8": "caf\xc3\xa9 \xc3\xbc \xe2\x82\xac \xf0\x9f\x98\x80 \xc3",
}

# The graph's keys by their index in fuzz/graph_keys_fuzz.cpp's alphabet:
# the characters from ' ' without '/', then these.
GRAPH_KEYS = ["ENTER", "ESC", "BACKSPACE", "TAB", "HOME", "UP", "PGUP", "LEFT", "RIGHT", "END", "DOWN", "PGDN",
              "INSERT", "DELETE", "CTRL_LEFT", "CTRL_RIGHT", "ALT_LEFT", "ALT_RIGHT", "ALT_F", "ALT_E", "ALT_V",
              "ALT_X", "ALT_L", "ALT_I", "ALT_N", "U_UMLAUT"] + ["F%d" % n for n in range(1, 13)] + \
             ["ALT_%d" % n for n in range(10)]


def key_script(capture_index, *keys):
    chars = [chr(c) for c in range(0x20, 0x7F) if chr(c) != "/"]
    out = bytes([capture_index])
    for key in keys:
        if key in GRAPH_KEYS:
            out += bytes([len(chars) + GRAPH_KEYS.index(key)])
        else:
            out += bytes(chars.index(c) for c in key)
    return out


GRAPH_KEYS_SEEDS = {
    "ruler": key_script(0, "F8", "RIGHT", "RIGHT", "CTRL_RIGHT", "INSERT", "INSERT", "ALT_RIGHT", "END", "HOME",
                        "PGDN", "ENTER"),
    "zoom": key_script(0, "F6", "ENTER", "PGDN", "PGDN", "ENTER", "F7", "F6", "END", "ENTER", "HOME", "ENTER", "ESC"),
    "rename": key_script(1, "ALT_1", "ab", "BACKSPACE", "HOME", "DELETE", "INSERT", "z", "ENTER", "ALT_L", "ESC"),
    "menus": key_script(0, "F10", "RIGHT", "DOWN", "DOWN", "ENTER", "ALT_E", "DOWN", "ESC", "ALT_V", "LEFT", "ESC"),
    "files": key_script(1, "F2", "x", "ENTER", "ALT_F", "p", "y.vcd", "ENTER", "F3", "x", "ENTER", "F12", "F9", "F9"),
    "collect": key_script(0, "ALT_F", "c", "ESC", "ALT_X"),
}


def large_rest(count, freq=FREQ, trigger=2**64 - 1, version=1, offset=704, names=()):
    """A large capture file after its first 12 bytes (mark and magic), which
    the ldat target puts before every input."""
    fields = struct.pack("<HHQQQH", version, offset, freq, count, trigger, 1)
    fields += b"\0" * (64 - 12 - len(fields))
    return fields + b"".join(name(names[b] if b < len(names) else "D%d" % b) for b in range(16)) + \
        b"\0" * (offset - 704)


def large_samples(n):
    return b"".join(sample(0x8000 | (i & 0xFFFF), 1000 + 37 * i) for i in range(n))


LDAT_SEEDS = {
    "complete": large_rest(4, trigger=1) + large_samples(4),
    "streamed": large_rest(2**64 - 1) + large_samples(5) + b"\x01\x02",
    "trigger_none": large_rest(3) + large_samples(3),
    "later_fields": large_rest(2, offset=720) + large_samples(2),
    "layout_2": large_rest(2, version=2) + large_samples(2),
    "frequency_wide": large_rest(2, freq=2**40) + large_samples(2),
    "count_short": large_rest(9) + large_samples(2),
    "named": large_rest(3, names=("clock", "data", "x" * 40)) + large_samples(3),
    "header_cut": large_rest(3)[:300],
}


# What the kernel says; the topology seeds hold physical_package_id, NUL, core_id.
KERNEL_SEEDS = {
    "tsc_freq_khz": "2899999\n",
    "kernel_log": "<6>[    0.000000] tsc: Detected 2900.000 MHz processor\n"
                  "<6>[    1.123456] tsc: Refined TSC clocksource calibration: 2899.999 MHz\n",
    "cpuinfo": "processor\t: 0\nflags\t\t: fpu tsc constant_tsc nonstop_tsc\n",
    "base_addr": "888\t1912\n",
    "ioports": "0000-0cf7 : PCI Bus 0000:00\n  0378-037a : parport0\n  03c0-03df : vga+\n",
    "lockdown": "none [integrity] confidentiality\n",
    "holder": "lp0\n",
    "topology": "1\n\x005\n",
}


# -s terms, a NUL byte, then a dump.
SELECT_DUMP = ("$timescale 1 ns $end\n$scope module top $end\n$var wire 1 ! clk $end\n"
               "$var wire 4 \" bus [3:0] $end\n$scope module sub $end\n$var reg 1 # clk $end\n"
               "$var wire 8 $ data [7:0] $end\n$upscope $end\n$upscope $end\n$enddefinitions $end\n"
               "#0\n$dumpvars\n0!\nb0000 \"\n0#\nb00000000 $\n$end\n#10\n1!\nb1010 \"\n#20\n0!\n1#\n"
               "b11110000 $\n#30\n1!\nb0101 \"\n#40\n0!\n0#\nb00001111 $\n")
SELECT_SEEDS = {
    "name": "clk\0" + SELECT_DUMP,
    "scoped_names": "top.clk,top.sub.clk\0" + SELECT_DUMP,
    "pattern": "top.*\0" + SELECT_DUMP,
    "star": "*\0" + SELECT_DUMP,
    "vector": "bus\0" + SELECT_DUMP,
    "vector_bit": "bus[2],data[7]\0" + SELECT_DUMP,
    "unknown": "nothing,no*\0" + SELECT_DUMP,
    "empty_terms": ",,\0" + SELECT_DUMP,
    "no_dump": "clk\0",
}

# A decoder of libsigrokdecode's with its options, a NUL byte, then changes of
# three bytes (ticks less one; the levels, low byte first).
def srd_changes(levels, gap=9):
    return b"".join(struct.pack("<BH", gap, level) for level in levels)


SRD_SEEDS = {
    "pwm": b"pwm:data=0\0" + srd_changes([1, 0, 1, 0, 1, 0, 1, 0]),
    "pwm_polarity": b"pwm:data=0:polarity=active-high\0" + srd_changes([1, 0] * 6, gap=3),
    "can": b"can:can_rx=0:nominal_bitrate=100000:sample_point=70\0" + srd_changes([1, 0, 1, 1, 0, 0, 1] * 3),
    "onewire": b"onewire_link:owr=1:overdrive=no\0" + srd_changes([2, 0, 2, 0, 2]),
    "counter": b"counter:data=0:data_edge=rising:reset_edge=falling\0" + srd_changes([1, 0] * 8),
    "bad_option": b"pwm:data=0:nope=1\0" + srd_changes([1, 0]),
    "bad_value": b"can:can_rx=0:nominal_bitrate=x\0" + srd_changes([1, 0]),
    "no_such": b"nosuchdecoder:x=0\0",
}


def write_all(folder, seeds):
    os.makedirs(folder, exist_ok=True)
    for file_name, data in seeds.items():
        if isinstance(data, str):
            data = data.encode("latin-1")
        with open(os.path.join(folder, file_name), "wb") as f:
            f.write(data)


def main():
    # The loader tells dumps by their content, so it gets two of them too.
    write_all(os.path.join(CORPUS, "load"), dict(SEEDS, **{k: VCD_SEEDS[k] for k in ("minimal.vcd", "scopes.vcd")}))
    write_all(os.path.join(CORPUS, "vcd"), VCD_SEEDS)
    write_all(os.path.join(CORPUS, "cmdline"), CMDLINE_SEEDS)
    write_all(os.path.join(CORPUS, "kernel"), KERNEL_SEEDS)
    write_all(os.path.join(CORPUS, "keys"), KEYS_SEEDS)
    write_all(os.path.join(CORPUS, "graph_keys"), GRAPH_KEYS_SEEDS)
    write_all(os.path.join(CORPUS, "ldat"), LDAT_SEEDS)
    write_all(os.path.join(CORPUS, "select"), SELECT_SEEDS)
    write_all(os.path.join(CORPUS, "srd"), SRD_SEEDS)
    # The loaders from a path: capture files, dumps and whole large capture files.
    mark = b"\x53\x54\0\0\0\0\xff\xffLDAT"
    write_all(os.path.join(CORPUS, "loadpath"),
              dict({k: SEEDS[k] for k in ("samples_1", "samples_6000", "backward_times", "format_2", "all_lines")},
                   **{k: VCD_SEEDS[k] for k in ("minimal.vcd", "scopes.vcd")},
                   **{"large_" + k: mark + v for k, v in LDAT_SEEDS.items()}))


if __name__ == "__main__":
    main()
