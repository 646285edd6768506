#!/usr/bin/python3
# Whether a Bitcoin signed message (65 bytes in Base64 over the "Bitcoin Signed Message" digest, header
# byte as BIP-137 reads it) was signed by the key of the address, apart from the wallet's own code: the key
# is recovered with Debian's python3-ecdsa curve arithmetic and hashed into the address's own kind
# (P2PKH in Base58Check, P2WPKH in Bech32, P2SH-wrapped P2WPKH). Reads {message, signature, address} as
# JSON on stdin; prints "ok" or the reason it refuses.
import base64
import binascii
import hashlib
import json
import sys

from ecdsa import SECP256k1
from ecdsa.ellipticcurve import Point

B58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"
BECH32 = "qpzry9x8gf2tvdw0s3jn54khce6mua7l"


def sha256d(data):
    return hashlib.sha256(hashlib.sha256(data).digest()).digest()


def hash160(data):
    return hashlib.new("ripemd160", hashlib.sha256(data).digest()).digest()


def varint(n):
    if n < 0xFD:
        return bytes([n])
    if n <= 0xFFFF:
        return b"\xfd" + n.to_bytes(2, "little")
    return b"\xfe" + n.to_bytes(4, "little")


def message_digest(message):
    prefix = b"Bitcoin Signed Message:\n"
    return sha256d(varint(len(prefix)) + prefix + varint(len(message)) + message)


def recover(digest, signature):
    curve = SECP256k1.curve
    order = SECP256k1.order
    header = signature[0]
    if header < 27 or header > 42:
        return None, "bad header byte"
    recid = (header - 27) & 3
    r = int.from_bytes(signature[1:33], "big")
    s = int.from_bytes(signature[33:65], "big")
    if not (0 < r < order and 0 < s < order):
        return None, "r or s out of range"
    x = r + (recid >> 1) * order
    p = curve.p()
    if x >= p:
        return None, "r out of the field"
    alpha = (pow(x, 3, p) + curve.a() * x + curve.b()) % p
    beta = pow(alpha, (p + 1) // 4, p)
    if beta * beta % p != alpha:
        return None, "r is not on the curve"
    y = beta if beta % 2 == (recid & 1) else p - beta
    point_r = Point(curve, x, y, order)
    e = int.from_bytes(digest, "big")
    r_inv = pow(r, -1, order)
    q = point_r * (s * r_inv % order) + SECP256k1.generator * ((-e * r_inv) % order)
    return q, None


def serialize(q, compressed):
    x = q.x().to_bytes(32, "big")
    if compressed:
        return bytes([2 + (q.y() & 1)]) + x
    return b"\x04" + x + q.y().to_bytes(32, "big")


def base58check_decode(text):
    n = 0
    for c in text:
        if c not in B58:
            return None
        n = n * 58 + B58.index(c)
    raw = n.to_bytes((n.bit_length() + 7) // 8, "big")
    raw = b"\x00" * (len(text) - len(text.lstrip("1"))) + raw
    if len(raw) < 5 or sha256d(raw[:-4])[:4] != raw[-4:]:
        return None
    return raw[:-4]


def bech32_polymod(values):
    gen = [0x3B6A57B2, 0x26508E6D, 0x1EA119FA, 0x3D4233DD, 0x2A1462B3]
    chk = 1
    for v in values:
        top = chk >> 25
        chk = (chk & 0x1FFFFFF) << 5 ^ v
        for i in range(5):
            chk ^= gen[i] if ((top >> i) & 1) else 0
    return chk


def segwit_v0_program(address):
    address = address.lower()
    pos = address.rfind("1")
    if pos < 1:
        return None
    hrp, data = address[:pos], address[pos + 1:]
    if any(c not in BECH32 for c in data) or len(data) < 7:
        return None
    values = [BECH32.index(c) for c in data]
    if bech32_polymod([ord(c) >> 5 for c in hrp] + [0] + [ord(c) & 31 for c in hrp] + values) != 1:
        return None
    if values[0] != 0:
        return None
    acc, bits, out = 0, 0, []
    for v in values[1:-6]:
        acc = (acc << 5) | v
        bits += 5
        while bits >= 8:
            bits -= 8
            out.append((acc >> bits) & 0xFF)
    return bytes(out)


def matches(address, q, header):
    compressed = header >= 31
    key_hash = hash160(serialize(q, compressed))
    program = segwit_v0_program(address)
    if program is not None:
        return compressed and program == key_hash
    payload = base58check_decode(address)
    if payload is None or len(payload) != 21:
        return False
    if payload[0] in (0x00, 0x6F):
        return payload[1:] == key_hash
    if payload[0] in (0x05, 0xC4):
        return compressed and payload[1:] == hash160(b"\x00\x14" + key_hash)
    return False


check = json.load(sys.stdin)
try:
    signature = base64.b64decode(check["signature"], validate=True)
except (binascii.Error, ValueError) as error:
    print(f"unreadable signature: {error}")
    sys.exit(0)
if len(signature) != 65:
    print("unreadable signature: not 65 bytes")
    sys.exit(0)
key, why = recover(message_digest(check["message"].encode("utf-8")), signature)
if key is None:
    print(f"unreadable signature: {why}")
elif matches(check["address"], key, signature[0]):
    print("ok")
else:
    print("not signed by the address")
