#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/<target>/.

The seeds are small synthetic inputs in each target's own encoding (see the
*_fuzz.cpp files), some built around the bundled map's entity text. Run it
again after changing an encoding; the files are kept in the repository so
that the replay drivers need nothing but the build.
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
LUMPS = 15


def bsp(lumps, version=30, overrides=()):
    """A map image with the lumps in index order; overrides force entries."""
    out = bytearray(4 + 8 * LUMPS)
    struct.pack_into("<i", out, 0, version)
    for i, data in enumerate(lumps):
        struct.pack_into("<ii", out, 4 + 8 * i, len(out), len(data))
        out += data
        while len(out) % 4:
            out.append(0)
    for lump, offset, length in overrides:
        struct.pack_into("<ii", out, 4 + 8 * lump, offset, length)
    return bytes(out)


def bundled_entity_text():
    with open(os.path.join(ROOT, "maps", "tessary_box.bsp"), "rb") as f:
        image = f.read()
    offset, length = struct.unpack_from("<ii", image, 4)
    return image[offset:offset + length].split(b"\0")[0]


def counting(n, seed=1):
    return bytes((seed + 7 * i) & 0xFF for i in range(n))


def map_load_seeds(text):
    empty = [b""] * LUMPS
    small = [counting(n, i) for i, n in enumerate([0, 40, 9, 24, 5, 48, 80, 40, 13, 16, 30, 6, 8, 12, 64])]
    small[0] = b'{\n"classname" "worldspawn"\n}\n\0'
    no_nul = list(small)
    no_nul[0] = b'{\n"classname" "worldspawn"\n}\n'
    with_text = list(empty)
    with_text[0] = text + b"\0"
    return {
        "empty_lumps.bsp": bsp(empty),
        "odd_lengths_v29.bsp": bsp(small, version=29),
        "entities_without_nul.bsp": bsp(no_nul),
        "bundled_entities.bsp": bsp(with_text),
        "negative_offset.bsp": bsp(small, overrides=[(3, -4, 12)]),
        "past_the_end.bsp": bsp(small, overrides=[(8, 200, 4096)]),
        "entities_over_capacity.bsp": bsp(small, overrides=[(0, 124, 0x80000)]),
        "short_header.bsp": bsp(empty)[:60],
    }


def s16(v):
    return struct.pack("<h", v)


def coordinate(units):
    return s16(int(units * 8))


def view(x, y, z, pitch=0, yaw=0):
    return coordinate(x) + coordinate(y) + coordinate(z) + s16(int(pitch * 100)) + s16(int(yaw * 100))


def entity_text_seeds(text):
    move, select, remove = b"\x05", b"\x06", b"\x07"

    def spawn_point(kind, *at):
        return b"\x03" + view(*at) + bytes([kind])

    def item(kind, at, end, normal):
        # Each coordinate of the trace: a selector byte (non-zero: map-sized), then the value.
        trace = b"".join(b"\x01" + coordinate(c) for c in end)
        return b"\x04" + view(*at) + bytes([kind]) + trace + bytes([normal])

    def map_entity(cls, x, y, z, form=0, nudge=0):
        coords = b"".join(b"\x01" + coordinate(c) for c in (x, y, z))
        return b"\x02" + bytes([cls]) + coords + bytes([form, nudge & 0xFF])

    start = view(0, 0, 36)
    return {
        "bundled_remove.bin": b"\x01" + text + b"\0" + start + select + remove + move + view(-200, 100, 36) + select + remove,
        "place_and_remove.bin": b"\x01" + b"\0" + start + spawn_point(1, 10.6, -20.2, 41) + select + remove
        + item(3, (0, 0, 36), (64, 0, 0), 255) + select + remove,
        "no_nul_appends.bin": b"\x00" + b'{\n"classname" "worldspawn"\n}\n\0' + start
        + b"\x00" + b'{\n"origin" "1 2 3"\n"classname" "info_player_start"\n}\n\0'
        + map_entity(0, 1, 2, 3) + select + remove,
        "near_capacity.bin": b"\x01" + text + b"\0" + start + b"\x01" + struct.pack("<H", 255) + b"\x00"
        + b"\x01" + struct.pack("<H", 254) + b"\xf0" + spawn_point(2, 0, 0, 0),
        "odd_class.bin": b"\x03" + b'{"origin"' + b"\0" + b'{\n"classname" "{"origin""\n}\n\0' + start
        + spawn_point(1, 5, 5, 5) + select + remove,
        "forms_of_origin.bin": b"\x01" + b"\0" + start + map_entity(1, 100.6, -20.2, 41.0, 1, 30)
        + map_entity(3, -5, 7, 9, 2, 200) + map_entity(0, 3, 3, 3, 3) + select + remove + select + remove
        + select + remove,
    }


def settings_seeds():
    defaults = [
        "info_player_start;models/player/urban/urban.mdl", "info_player_deathmatch;models/player/terror/terror.mdl",
        "info_vip_start;models/player/vip/vip.mdl", "info_vip_start;models/player/vip/vip.mdl", "AWP;2;10",
        "MP5 Navy;2;0", "Flashbang;2;14", "HE Grenade;2;15", "func_buyzone;0;255;0", "func_bomb_target;255;0;0",
        "func_hostage_rescue;0;0;255", "func_vip_safetyzone;0;0;255", "func_escapezone;0;0;255",
    ]
    odd = [
        ";;info_player_start;;models/a.mdl;", "", ";;;", "x" * 200, "n" * 100 + ";" + "c" * 40 + ";" + "i" * 40,
        "only a name", "name;count", "%s%n;%d;%x", "z;255x;  -7;+12", "z;;;", "z;99999999999;-99999999999;0",
        "func_buyzone;1;2", "\t;\n;\r",
    ]
    return {
        "defaults.bin": b"\x01" + b"\0".join(v.encode() for v in defaults),
        "odd_values.bin": b"\x01" + b"\0".join(v.encode() for v in odd),
        "missing_models.bin": b"\x00" + b"\0".join(v.encode() for v in defaults[:4]),
    }


def command_dispatch_seeds():
    admin = 7   # sender selector: 4 and up is the administrator

    def key(name_index, arg=None):
        words = bytes([2 if arg is not None else 1]) + b"\x01" + bytes([name_index])
        if arg is not None:
            words += b"\x01" + bytes([arg])
        return b"\x00" + bytes([admin]) + words

    def raw(sender, *words):
        out = b"\x00" + bytes([sender]) + bytes([len(words)])
        for w in words:
            out += b"\x00" + w + b"\0"
        return out

    frame = b"\x04"
    menuselect, dumpent = 0, 15
    slot = lambda n: n   # slot1..slot10 are names 1..10
    return {
        "every_menu.bin": key(slot(1)) + frame + key(slot(2)) + key(slot(3)) + frame + key(slot(4))
        + key(slot(4)) + frame + key(slot(2)) + key(slot(4)) + key(slot(1)) + key(slot(2)) + frame,
        "save_and_restart.bin": key(slot(6)) + key(slot(1)) + frame + key(slot(5)) + key(slot(1)) + frame
        + key(dumpent) + key(slot(10)) + key(menuselect, 7),
        "others_and_odd_names.bin": raw(0, b"slot1") + raw(1, b"slot1") + raw(2, b"menuselect", b"1")
        + raw(3, b"dumpent") + raw(admin, b"slot" + b"x" * 300) + raw(admin, b"s" * 700) + raw(admin, b"Slot1")
        + raw(admin, b"menuselect", b"12abc") + raw(admin, b"slot11", b"3"),
        "spectator_and_seat.bin": b"\x06\x01" + key(slot(1)) + key(dumpent) + b"\x06\x00" + key(slot(1)) + b"\x07"
        + key(slot(1)) + b"\x07" + key(slot(3)) + b"\x05" + view(0, 0, 36, 60, 0) + b"\x10\x00\x10\x00\xff"
        + key(slot(2)),
    }


def write(target, seeds):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def main():
    text = bundled_entity_text()
    write("map_load", map_load_seeds(text))
    write("entity_text", entity_text_seeds(text))
    write("settings", settings_seeds())
    write("command_dispatch", command_dispatch_seeds())
    return 0


if __name__ == "__main__":
    sys.exit(main())
