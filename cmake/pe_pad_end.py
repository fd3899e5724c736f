#!/usr/bin/env python3
"""Pads a PE file with zeros to a multiple of 8 bytes and writes its header checksum again.

Authenticode appends the signature at an 8-byte boundary and pads the file up to it; a file that already ends
there gets back exactly its own bytes when the signature is removed, which lets anyone compare a signed
release with their own unsigned build."""
import array
import struct
import sys


def pe_checksum(data: bytearray, checksum_at: int) -> int:
    """The checksum of the PE header: 16-bit one's-complement sum of the file, its own field as zero, plus the
    file's length."""
    words = array.array("H")
    words.frombytes(bytes(data[:checksum_at]) + b"\0\0\0\0" + bytes(data[checksum_at + 4:]))
    if sys.byteorder != "little":
        words.byteswap()
    total = 0
    for start in range(0, len(words), 1 << 16):
        total += sum(words[start:start + (1 << 16)])
        total = (total & 0xFFFF) + (total >> 16)
    total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def main(path: str) -> None:
    with open(path, "rb") as f:
        data = bytearray(f.read())
    data += b"\0" * (-len(data) % 8)
    # e_lfanew, then "PE\0\0", the 20-byte file header, and CheckSum at offset 64 of the optional header.
    checksum_at = struct.unpack_from("<I", data, 0x3C)[0] + 4 + 20 + 64
    struct.pack_into("<I", data, checksum_at, pe_checksum(data, checksum_at))
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
