#!/usr/bin/env python3
"""Makes the zip archives the tests read, into the folder given (never
committed): ordinary archives as archivers write them (Python's zipfile at
deflate levels 9 and 0, stored, fixed Huffman codes, data descriptors, a name
in code page 437) and hostile ones, each holding one good entry first and
then one that must be refused (names that climb out or are not names on
Windows, a link, encryption, ZIP64, another method, a bad CRC, cut data).

    make_zips.py OUT_DIR            the test fixtures (and OUT_DIR/zips.stamp)
    make_zips.py --bench OUT_FILE   a 64 MiB archive for the inflate benchmark

Others may append their own fixtures at the end of fixtures()."""
import io
import os
import random
import struct
import sys
import zipfile
import zlib

DATE = (2024, 5, 17, 12, 30, 0)
DOS_TIME = (12 << 11) | (30 << 5)
DOS_DATE = ((2024 - 1980) << 9) | (5 << 5) | 17


def text(n, seed):
    """n bytes of word-like text: dynamic Huffman codes and long matches."""
    rng = random.Random(seed)
    words = ["sticker", "pack", "gato", "perro", "feliz", "triste", "caras", "hola",
             "archivo", "carpeta", "quorvane", "notch", "dock", "menu", "barra", "x"]
    out = []
    size = 0
    while size < n:
        w = " ".join(rng.choices(words, k=64)) + "\n"
        out.append(w)
        size += len(w)
    return "".join(out).encode()[:n]


def noise(n, seed):
    return random.Random(seed).randbytes(n)


def skewed(n, seed):
    """Byte values of geometric frequencies: Huffman codes up to 15 bits."""
    rng = random.Random(seed)
    weights = [2.0 ** (-k / 6) for k in range(256)]
    return bytes(rng.choices(range(256), weights, k=n))


def png_like(seed):
    return b"\x89PNG\r\n\x1a\n" + noise(300, seed)


# ---------------------------------------------------------------------------
# A small zip writer of our own, for what zipfile will not write.

def raw_deflate(data, level=9, strategy=zlib.Z_DEFAULT_STRATEGY):
    c = zlib.compressobj(level, zlib.DEFLATED, -15, 9, strategy)
    return c.compress(data) + c.flush()


class Entry:
    def __init__(self, name, data=b"", method=8, flags=0, made_by=(3 << 8) | 20,
                 ext=0o100644 << 16, crc=None, csize=None, usize=None, packed=None,
                 descriptor=None, central_extra=b"", local_extra=b"", strategy=None):
        self.name = name if isinstance(name, bytes) else name.encode()
        self.data = data
        self.method = method
        self.flags = flags
        self.made_by = made_by
        self.ext = ext
        if packed is None:
            if method == 8:
                packed = raw_deflate(data, 9, strategy if strategy is not None else zlib.Z_DEFAULT_STRATEGY)
            else:
                packed = data
        self.packed = packed
        self.crc = zlib.crc32(data) if crc is None else crc
        self.csize = len(packed) if csize is None else csize
        self.usize = len(data) if usize is None else usize
        self.descriptor = descriptor  # None, "sig" or "nosig"
        self.central_extra = central_extra
        self.local_extra = local_extra
        if descriptor:
            self.flags |= 0x0008


def build(entries, disk=0, zip64_locator=False):
    out = io.BytesIO()
    central = io.BytesIO()
    for e in entries:
        offset = out.tell()
        zero = e.descriptor is not None
        out.write(struct.pack("<IHHHHHIIIHH", 0x04034b50, 20, e.flags, e.method, DOS_TIME,
                              DOS_DATE, 0 if zero else e.crc, 0 if zero else e.csize,
                              0 if zero else e.usize, len(e.name), len(e.local_extra)))
        out.write(e.name + e.local_extra + e.packed)
        if e.descriptor == "sig":
            out.write(struct.pack("<IIII", 0x08074b50, e.crc, e.csize, e.usize))
        elif e.descriptor == "nosig":
            out.write(struct.pack("<III", e.crc, e.csize, e.usize))
        central.write(struct.pack("<IHHHHHHIIIHHHHHII", 0x02014b50, e.made_by, 20, e.flags,
                                  e.method, DOS_TIME, DOS_DATE, e.crc, e.csize, e.usize,
                                  len(e.name), len(e.central_extra), 0, 0, 0, e.ext,
                                  min(offset, 0xFFFFFFFF)))
        central.write(e.name + e.central_extra)
    dir_offset = out.tell()
    out.write(central.getvalue())
    if zip64_locator:
        end64 = out.tell()
        out.write(struct.pack("<IQHHIIQQQQ", 0x06064b50, 44, 45, 45, 0, 0, len(entries),
                              len(entries), len(central.getvalue()), dir_offset))
        out.write(struct.pack("<IIQI", 0x07064b50, 0, end64, 1))
    out.write(struct.pack("<IHHHHIIH", 0x06054b50, disk, disk, len(entries), len(entries),
                          len(central.getvalue()), dir_offset, 0))
    return out.getvalue()


def with_zipfile(files, compression, level=None):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", compression, compresslevel=level) as z:
        for name, data in files:
            if name.endswith("/"):
                z.writestr(zipfile.ZipInfo(name, DATE), b"")
            else:
                info = zipfile.ZipInfo(name, DATE)
                info.compress_type = compression
                info.external_attr = 0o100644 << 16
                z.writestr(info, data, compression, level)
    return out.getvalue()


GOOD = Entry("cat/ok.png", png_like(1))

# The hostile names: each archive holds cat/ok.png and then one of these.
HOSTILE_NAMES = {
    "name_dotdot": b"../a.png",
    "name_inner_dotdot": b"cat/../../a.png",
    "name_backslash_dotdot": b"..\\a.png",
    "name_slash": b"/a.png",
    "name_drive": b"C:a.png",
    "name_unc": b"\\\\srv\\s\\a.png",
    "name_stream": b"cat/a.png:x",
    "name_device": b"cat/con.png",
    "name_trailing_dot": b"cat./a.png",
    "name_empty_part": b"cat//a.png",
    "name_control": b"cat/a\x01.png",
}


def fixtures():
    f = {}
    tree = [
        ("Caras/", b""),
        ("Caras/01-feliz.png", png_like(2)),
        ("Caras/enie.png", png_like(3)),
        ("Caras/\u00f1and\u00fa.png", png_like(4)),
        ("Animales/Gatos/gato.png", png_like(5)),
        ("texto.txt", text(300_000, 6)),
        ("ruido.bin", noise(100_000, 7)),
        ("repite.txt", b"ab" * 70_000 + b"a" * 40_000),
        ("sesgo.bin", skewed(200_000, 13)),
        ("vacio.txt", b""),
        ("pack.json", b'{"name":"Demo"}'),
    ]
    f["deflate9.zip"] = with_zipfile(tree, zipfile.ZIP_DEFLATED, 9)
    f["deflate0.zip"] = with_zipfile(tree, zipfile.ZIP_DEFLATED, 0)
    f["stored.zip"] = with_zipfile(tree, zipfile.ZIP_STORED)
    f["fixed.zip"] = build([GOOD, Entry("cat/texto.txt", text(200_000, 8), strategy=zlib.Z_FIXED),
                            Entry("cat/repite.txt", b"xyz" * 30_000, strategy=zlib.Z_FIXED)])
    f["descriptor.zip"] = build([Entry("cat/a.txt", text(50_000, 9), descriptor="sig"),
                                 Entry("cat/b.txt", text(20_000, 10), descriptor="nosig"),
                                 Entry("cat/c.png", png_like(11), method=0, descriptor="sig")])
    # A DOS-era name: 0x82 is e-acute in code page 437, and no UTF-8 flag.
    f["cp437.zip"] = build([Entry(b"caf\x82/men\x82.png", png_like(12), made_by=20, ext=0x20)])
    for key, name in HOSTILE_NAMES.items():
        f[key + ".zip"] = build([GOOD, Entry(name, png_like(20))])
    f["symlink.zip"] = build([GOOD, Entry("cat/link.png", b"../../../etc/passwd", method=0,
                                          ext=0o120777 << 16)])
    f["reparse.zip"] = build([GOOD, Entry("cat/link.png", png_like(21), made_by=20,
                                          ext=0x400 | 0x20)])
    f["encrypted.zip"] = build([GOOD, Entry("cat/secret.png", png_like(22), flags=0x0001)])
    f["zip64.zip"] = build([GOOD, Entry("cat/big.png", png_like(23), csize=0xFFFFFFFF,
                                        usize=0xFFFFFFFF,
                                        central_extra=struct.pack("<HHQQ", 1, 16, 319, 308))])
    f["zip64_end.zip"] = build([GOOD], zip64_locator=True)
    f["method9.zip"] = build([GOOD, Entry("cat/d64.png", png_like(24), method=9,
                                          packed=raw_deflate(png_like(24)))])
    f["multidisk.zip"] = build([GOOD], disk=1)
    f["crc.zip"] = build([GOOD, Entry("cat/bad.txt", text(10_000, 25), crc=0x12345678)])
    whole = raw_deflate(text(60_000, 26))
    f["truncated_data.zip"] = build([GOOD, Entry("cat/cut.txt", text(60_000, 26),
                                                 packed=whole[:len(whole) // 2])])
    f["truncated_file.zip"] = f["deflate9.zip"][: len(f["deflate9.zip"]) // 2]
    # The directory says fewer bytes than the data inflates to.
    lie = text(20_000, 27)
    f["size_lie.zip"] = build([GOOD, Entry("cat/lie.txt", lie, usize=len(lie) - 1)])
    f["repeated.zip"] = build([GOOD, Entry("CAT/OK.png", png_like(28))])
    f["file_then_folder.zip"] = build([Entry("cat", b"x", method=0), GOOD])
    f["not_a_zip.zip"] = b"this is not an archive at all " * 10
    return f


LISTED = ["deflate9.zip", "deflate0.zip", "stored.zip", "fixed.zip", "descriptor.zip", "cp437.zip"]


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--bench":
        # 64 MiB of contents in four files, about 10 MiB on disk.
        out = io.BytesIO()
        with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
            for i in range(4):
                z.writestr(zipfile.ZipInfo(f"bench/part{i}.txt", DATE), text(16 << 20, 100 + i),
                           zipfile.ZIP_DEFLATED, 6)
        with open(sys.argv[2], "wb") as fh:
            fh.write(out.getvalue())
        return
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, data in fixtures().items():
        with open(os.path.join(sys.argv[1], name), "wb") as fh:
            fh.write(data)
    # What the good archives hold, for the tests to compare with: one line a
    # file, "name<TAB>size<TAB>crc32 in hex", names in UTF-8 with '/'.
    for name in LISTED:
        with zipfile.ZipFile(os.path.join(sys.argv[1], name)) as z:
            lines = [f"{i.filename}\t{i.file_size}\t{i.CRC:08x}\n" for i in z.infolist()
                     if not i.is_dir()]
        with open(os.path.join(sys.argv[1], name[:-4] + ".list"), "w", encoding="utf-8",
                  newline="\n") as fh:
            fh.writelines(lines)
    with open(os.path.join(sys.argv[1], "zips.stamp"), "w") as fh:
        fh.write("made by make_zips.py\n")


if __name__ == "__main__":
    main()
