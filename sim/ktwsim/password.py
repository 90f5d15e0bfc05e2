"""The routers' side of the password forms and the 69-byte credential block."""
import struct

from . import constants

CREDENTIALS_SIZE = 69


def scramble(source, out_len, seed, consts=None):
    """output[i] = source[i mod len] ^ mix1[(seed + i) mod 31] ^ mix2[i mod 17]."""
    c = consts or constants.get()
    if not source:
        source = b'\0'
    out = bytearray(out_len)
    for i in range(out_len):
        out[i] = source[i % len(source)] ^ c.mix1[((seed + i) & 0xFFFF) % 31] ^ c.mix2[i % 17]
    return bytes(out)


def radix64_encode(data, consts=None):
    a = (consts or constants.get()).alphabet
    out = []
    for i in range(0, len(data), 3):
        g = data[i:i + 3]
        b0 = g[0]
        b1 = g[1] if len(g) > 1 else 0
        b2 = g[2] if len(g) > 2 else 0
        vals = [b0 >> 2, ((b0 & 3) << 4) | (b1 >> 4), ((b1 & 0x0F) << 2) | (b2 >> 6), b2 & 0x3F]
        out.extend(a[v] for v in vals[:len(g) + 1])
    return ''.join(out)


def radix64_decode(text, consts=None):
    """Bytes of a radix-64 text, or None when a character is not in the alphabet."""
    a = (consts or constants.get()).alphabet
    vals = []
    for ch in text:
        p = a.find(ch)
        if p < 0:
            return None
        vals.append(p)
    out = bytearray()
    for i in range(0, len(vals), 4):
        g = vals[i:i + 4]
        if len(g) >= 2:
            out.append(((g[0] << 2) | (g[1] >> 4)) & 0xFF)
        if len(g) >= 3:
            out.append(((g[1] << 4) | (g[2] >> 2)) & 0xFF)
        if len(g) == 4:
            out.append(((g[2] << 6) | g[3]) & 0xFF)
    return bytes(out)


def make_credentials(user, password, seed):
    """The block as the console builds it (used by the simulator's tests and tools)."""
    text = user.encode('cp1252') + b'\0' + password.encode('cp1252') + b'\0'
    if len(text) > 66:
        raise ValueError('user name and password too long')
    return b'\x01' + struct.pack('>H', seed) + scramble(text, 66, seed)


def is_credentials(community):
    return len(community) == CREDENTIALS_SIZE and community[0] == 1


def open_credentials(block):
    """(user, password) from a credential block, or None when it is not one."""
    if not is_credentials(block):
        return None
    seed = struct.unpack('>H', block[1:3])[0]
    plain = scramble(block[3:], 66, seed)
    first = plain.find(b'\0')
    if first < 0:
        return None
    second = plain.find(b'\0', first + 1)
    if second < 0:
        return None
    return plain[:first].decode('cp1252'), plain[first + 1:second].decode('cp1252')


def scramble_password(password, seed):
    """VERSION_2 form: seed big-endian and 17 scrambled bytes."""
    p = password.encode('cp1252')[:16] + b'\0'
    return struct.pack('>H', seed) + scramble(p, 17, seed)


def unscramble_password(form):
    if len(form) < 19:
        return None
    seed = struct.unpack('>H', form[:2])[0]
    plain = scramble(form[2:19], 17, seed)
    end = plain.find(b'\0')
    if end < 0:
        return None
    return plain[:end].decode('cp1252')


def password_text(password, seed):
    """VERSION_3 form: the scrambled form as 26 radix-64 characters."""
    return radix64_encode(scramble_password(password, seed))


def password_from_text(text):
    raw = radix64_decode(text)
    if raw is None:
        return None
    return unscramble_password(raw)
