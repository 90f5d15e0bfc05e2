"""RIP packets (requests and responses)."""
import struct

REQUEST, RESPONSE = 1, 2
ALL_NETWORKS = b'\xff\xff\xff\xff'
ENTRY_SIZE = 8
MAX_ENTRIES = 50


def request(net=ALL_NETWORKS):
    return struct.pack('>H4sHH', REQUEST, net, 0xFFFF, 0xFFFF)


def parse_request(data):
    """The networks asked for, or None when data is no request."""
    if len(data) < 2 or struct.unpack('>H', data[:2])[0] != REQUEST:
        return None
    nets = []
    for i in range(2, len(data) - ENTRY_SIZE + 1, ENTRY_SIZE):
        nets.append(data[i:i + 4])
    return nets


def response(routes):
    """routes: list of (net bytes, hops, ticks)."""
    return struct.pack('>H', RESPONSE) + b''.join(struct.pack('>4sHH', n, h, t) for n, h, t in routes)


def parse_response(data):
    if len(data) < 2 or struct.unpack('>H', data[:2])[0] != RESPONSE:
        return None
    out = []
    for i in range(2, len(data) - ENTRY_SIZE + 1, ENTRY_SIZE):
        n, h, t = struct.unpack('>4sHH', data[i:i + ENTRY_SIZE])
        out.append((n, h, t))
    return out
