#!/usr/bin/env python3
"""Writes job/tests/data/pcr_texts.txt: the fixed texts of the control file.

Every double-quoted text of the named sections of the description (the
Markdown given with --doc; a section is named by the title of its heading, the
text after the heading's colon), in document order, one per line as
"<section>\\t<text>" with backslashes and tabs escaped; <section> is the title
without its leading "Control file ". Texts joined by plus signs ("ab" + "cd", or "ab" directly followed by "cd")
give their parts and then the whole text, to which a length applies. A text followed by a length in parentheses, as in "abc" (3), must
have exactly that length, trailing blanks included; a section without texts,
or fewer texts than --min, stops the generator.

    python3 tools/gen_pcr_texts.py --doc DESCRIPTION.md --out job/tests/data/pcr_texts.txt \\
        --min 5 --sections "Control file job section" "Control file pattern section" ...
"""
import argparse
import re
import sys


def fail(msg):
    sys.exit("gen_pcr_texts: " + msg)


def section(doc, title):
    m = re.search(r"^# [^\n:]*: " + re.escape(title) + r"[ \t]*$(.*?)(?=^# )", doc, re.S | re.M)
    if not m:
        fail("no section " + title)
    return m.group(1)


def key(title):
    return title[len("Control file "):] if title.startswith("Control file ") else title


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--doc", required=True)
    ap.add_argument("--sections", nargs="+", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--min", type=int, default=20)
    a = ap.parse_args()
    doc = open(a.doc, encoding="utf-8").read()
    rows = []
    for sid in a.sections:
        body = section(doc, sid)
        texts = 0
        for m in re.finditer(r'"([^"\n]*)"((?:(?:\s*\+\s*|\s+directly followed by\s+)"[^"\n]*")*)(\s*\((\d+)\))?', body):
            t = m.group(1) + "".join(re.findall(r'"([^"\n]*)"', m.group(2)))
            # "the same with "x" in place of "y" (n)": n is the length of the line described
            replaced = body[max(0, m.start() - 12):m.start()] == "in place of "
            if m.group(4) is not None and not replaced and len(t) != int(m.group(4)):
                fail('section %s: "%s" has %d characters, not %s' % (sid, t, len(t), m.group(4)))
            parts = [m.group(1)] + re.findall(r'"([^"\n]*)"', m.group(2))
            if len(parts) > 1:
                rows.extend((key(sid), x) for x in parts)
            rows.append((key(sid), t))
            texts += 1
        if texts < a.min:
            fail("section %s: %d texts" % (sid, texts))
    with open(a.out, "w", encoding="utf-8") as f:
        f.write("# The fixed texts of the control file, by section (tools/gen_pcr_texts.py).\n")
        for sid, t in rows:
            f.write(sid + "\t" + t.replace("\\", "\\\\").replace("\t", "\\t") + "\n")
    print("gen_pcr_texts: %d texts" % len(rows))


if __name__ == "__main__":
    main()
