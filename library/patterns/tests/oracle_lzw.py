"""Checks the in-memory expansion of ".Z" run files against gzip.

Usage: oracle_lzw.py <brenvik_instrm_data_dump executable> <fixture folder>

gzip -d reads the LZW format of compress(1) and serves as the independent
decoder. The script encodes several payloads with its own LZW encoder (block
mode with table clears, small and large largest-code widths, the empty input),
checks that gzip gives the payload back, and then that the module's decoder
(the executable's LzwOracle.Expand case) gives the same bytes. The .Z fixture
of the tests is checked against its plain twin with gzip too. gzip missing
makes the check fail.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile


def lzw_encode(data, maxbits=16, block_mode=True, clear_when_full=True):
    """compress(1) output: codes packed LSB first in groups of eight per width."""
    out = bytearray([0x1F, 0x9D, maxbits | (0x80 if block_mode else 0)])
    maxmaxcode = 1 << maxbits
    bits = []  # (code, width)

    table = {bytes([i]): i for i in range(256)}
    free_ent = 257 if block_mode else 256
    width = 9
    maxcode = (1 << width) - 1
    group = []  # codes of the current group (same width)

    def flush_group(pad):
        nonlocal group
        acc, nacc = 0, 0
        buf = bytearray()
        for c in group:
            acc |= c << nacc
            nacc += width
            while nacc >= 8:
                buf.append(acc & 0xFF)
                acc >>= 8
                nacc -= 8
        if nacc > 0:
            buf.append(acc & 0xFF)
        if pad:  # a group always fills width bytes when the width changes
            buf.extend(b"\0" * (width - len(buf)))
        out.extend(buf)
        group = []

    def emit(code, clearing=False):
        nonlocal width, maxcode
        group.append(code)
        if len(group) == 8:
            flush_group(False)
        if free_ent > maxcode or clearing:
            if group:
                flush_group(True)
            if clearing:
                width = 9
                maxcode = (1 << width) - 1
            else:
                width += 1
                maxcode = maxmaxcode if width == maxbits else (1 << width) - 1

    if not data:
        return bytes(out)
    ent = data[:1]
    for c in data[1:]:
        s = ent + bytes([c])
        if s in table:
            ent = s
            continue
        emit(table[ent])
        ent = bytes([c])
        if free_ent < maxmaxcode:
            table[s] = free_ent
            free_ent += 1
        elif block_mode and clear_when_full:
            table = {bytes([i]): i for i in range(256)}
            free_ent = 257
            emit(256, clearing=True)
    emit(table[ent])
    if group:
        flush_group(False)
    return bytes(out)


def payloads():
    rng = random.Random(7)
    words = [b"counts", b"   1234", b"  56", b"omega", b"\n", b"0.125E+03", b"frame", b"  ", b"7"]
    text = b"".join(rng.choice(words) for _ in range(60000))
    noise = bytes(rng.randrange(256) for _ in range(70000))
    return [
        ("empty", b"", 16, True),
        ("one byte", b"A", 16, True),
        ("kwkwk", b"abababababababababab" * 3, 16, True),
        ("text 16 bits", text, 16, True),
        ("noise 16 bits", noise, 16, True),
        ("text 9 bits, clears", text[:40000], 9, True),
        ("noise 12 bits, clears", noise[:30000], 12, True),
        ("text 12 bits, no block mode", text[:30000], 12, False),
    ]


def main():
    exe, fixtures = sys.argv[1], sys.argv[2]
    gzip = shutil.which("gzip")
    if gzip is None:
        sys.exit("gzip not found: no independent decoder")
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for name, data, maxbits, block in payloads():
            z = lzw_encode(data, maxbits, block)
            zpath = os.path.join(tmp, "payload.Z")
            with open(zpath, "wb") as f:
                f.write(z)
            if data:  # gzip refuses an input without codes
                ref = subprocess.run([gzip, "-dc", zpath], capture_output=True)
                if ref.returncode != 0 or ref.stdout != data:
                    failures.append(f"{name}: the encoder disagrees with gzip ({ref.stderr.decode().strip()})")
                    continue
            out = os.path.join(tmp, "payload.out")
            env = dict(os.environ, LZW_ORACLE_INPUT=zpath, LZW_ORACLE_OUTPUT=out)
            subprocess.run([exe], env=env, check=True, stdout=subprocess.DEVNULL)
            got = open(out, "rb").read()
            if got != data:
                failures.append(f"{name}: decoded {len(got)} bytes, want {len(data)}")
        fz = os.path.join(fixtures, "004521.Z")
        plain = open(os.path.join(fixtures, "004521"), "rb").read()
        ref = subprocess.run([gzip, "-dc", fz], capture_output=True)
        if ref.stdout != plain:
            failures.append("fixture 004521.Z does not expand to 004521 with gzip")
    for f in failures:
        print("FAIL", f)
    if failures:
        sys.exit(1)
    print("LZW: all payloads agree with gzip")


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--encode":
        open(sys.argv[3], "wb").write(lzw_encode(open(sys.argv[2], "rb").read()))
    else:
        main()
