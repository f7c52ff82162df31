#!/usr/bin/env python3
"""Checks the built-in lighting presets files byte by byte: English is plain
ASCII with LF line ends, every other language UTF-16LE with a byte-order mark
and CR LF; none ends with a line end; six comment lines, then two presets."""
import os
import sys

KEYS = "da de en es fi fr fr_ca it ja no pt ru sv".split()
FIXED_COMMENTS = {
    1: ";",
    2: "; lighting presets are 1 per line in the format - name|contrast,exposure,sharpness",
    4: "; if a problem is encountered with a preset, it will be skipped",
    5: ";",
}
NAMES = {
    "en": ("Everyday Outdoor", "Dusk"),
    "de": ("Normales Tageslicht im Freien", "D\u00e4mmerung"),
    "ja": ("\u6bce\u65e5\u5c4b\u5916", "\u5915\u523b"),
    "sv": ("Normalt utomhus", "Skymning"),
    "fr_ca": ("Normalt utomhus", "Skymning"),
    "no": ("Normalt utomhus", "Skymning"),
    "pt": ("Normalt utomhus", "Skymning"),
}


def check(folder, key):
    errors = []
    with open(os.path.join(folder, "lightingPresets.%s.txt" % key), "rb") as f:
        data = f.read()
    if key == "en":
        if data.startswith(b"\xff\xfe") or data.startswith(b"\xef\xbb\xbf"):
            errors.append("byte-order mark in the English file")
        try:
            text = data.decode("ascii")
        except UnicodeDecodeError:
            return ["English file is not ASCII"]
        if "\r" in text:
            errors.append("CR in the English file")
        end = "\n"
    else:
        if not data.startswith(b"\xff\xfe"):
            return ["no UTF-16LE byte-order mark"]
        if len(data) % 2:
            return ["odd byte count"]
        text = data[2:].decode("utf-16-le")
        if "\n" in text.replace("\r\n", ""):
            errors.append("a line end that is not CR LF")
        if "\r" in text.replace("\r\n", ""):
            errors.append("a lone CR")
        end = "\r\n"
    if text.endswith("\n") or text.endswith("\r"):
        errors.append("ends with a line end")
    lines = text.split(end)
    if len(lines) != 8:
        return errors + ["%d lines instead of 8" % len(lines)]
    for i in range(6):
        if not lines[i].startswith(";"):
            errors.append("line %d is no comment" % (i + 1))
    for i, expected in FIXED_COMMENTS.items():
        if lines[i] != expected:
            errors.append("line %d reads %r" % (i + 1, lines[i]))
    if len(lines[0]) < 2:
        errors.append("no title line")
    presets = [line.split("|") for line in lines[6:]]
    if any(len(p) != 2 for p in presets):
        return errors + ["preset lines without exactly one bar"]
    if [p[1] for p in presets] != ["56,-1,3", "60,1,3"]:
        errors.append("preset values %r" % [p[1] for p in presets])
    if any(not p[0] for p in presets):
        errors.append("empty preset name")
    if key in NAMES and tuple(p[0] for p in presets) != NAMES[key]:
        errors.append("names %r" % [p[0] for p in presets])
    if key == "es" and not presets[1][0].endswith(":"):
        errors.append("the Spanish second name does not end in a colon")
    return errors


def main():
    folder = sys.argv[1]
    failed = False
    present = sorted(n for n in os.listdir(folder) if n.startswith("lightingPresets."))
    expected = sorted("lightingPresets.%s.txt" % k for k in KEYS)
    if present != expected:
        print("files: %r" % present)
        failed = True
    for key in KEYS:
        for error in check(folder, key):
            print("%s: %s" % (key, error))
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
