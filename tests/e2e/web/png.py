"""A small PNG reader for the page's tests: 8-bit greyscale, RGB and RGBA, every filter type.
Returns (width, height, rows of RGB bytes), so pictures from the canvas (RGBA, filtered) and
from the simulator (RGB, unfiltered) compare byte for byte."""
import struct
import zlib

CHANNELS = {0: 1, 2: 3, 6: 4}


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def _unfilter(kind, line, prior, step):
    out = bytearray(line)
    n = len(out)
    if kind == 0:
        return out
    if kind == 2:
        return bytearray((x + y) & 0xFF for x, y in zip(line, prior))
    for i in range(n):
        a = out[i - step] if i >= step else 0
        b = prior[i]
        c = prior[i - step] if i >= step else 0
        if kind == 1:
            out[i] = (out[i] + a) & 0xFF
        elif kind == 3:
            out[i] = (out[i] + ((a + b) >> 1)) & 0xFF
        elif kind == 4:
            out[i] = (out[i] + _paeth(a, b, c)) & 0xFF
        else:
            raise ValueError("unknown PNG filter %d" % kind)
    return out


def decode(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in CHANNELS or interlace:
        raise ValueError("only 8-bit, non-interlaced greyscale, RGB or RGBA")
    step = CHANNELS[colour]
    raw = zlib.decompress(idat)
    stride = width * step
    prior = bytearray(stride)
    rows = []
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        prior = _unfilter(line[0], line[1:], prior, step)
        rgb = bytearray(width * 3)
        for channel in range(3):
            rgb[channel::3] = prior[min(channel, step - 1)::step]
        rows.append(bytes(rgb))
    return width, height, rows
