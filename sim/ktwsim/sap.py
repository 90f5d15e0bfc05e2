"""SAP packets (service queries, responses, advertisements)."""
import struct

GENERAL_QUERY, GENERAL_RESPONSE, NEAREST_QUERY, NEAREST_RESPONSE = 1, 2, 3, 4
ALL_TYPES = 0xFFFF
ENTRY_SIZE = 64
MAX_ENTRIES = 7   # per packet, within 576 bytes


def entry(server_type, name, net, node, socket, hops):
    n = name.encode('cp1252')[:47]
    return struct.pack('>H48s4s6sHH', server_type, n, net, node, socket, hops)


def parse_entry(b):
    st, name, net, node, sock, hops = struct.unpack('>H48s4s6sHH', b[:ENTRY_SIZE])
    return {'type': st, 'name': name.split(b'\0')[0].decode('cp1252'), 'net': net,
            'node': node, 'socket': sock, 'hops': hops}


def query(server_type=ALL_TYPES, nearest=False):
    return struct.pack('>HH', NEAREST_QUERY if nearest else GENERAL_QUERY, server_type)


def parse_query(data):
    """(operation, server type) of a query, or None."""
    if len(data) < 4:
        return None
    op, st = struct.unpack('>HH', data[:4])
    if op not in (GENERAL_QUERY, NEAREST_QUERY):
        return None
    return op, st


def response(entries, nearest=False):
    return struct.pack('>H', NEAREST_RESPONSE if nearest else GENERAL_RESPONSE) + b''.join(entries)


def parse_response(data):
    """(operation, [entries]) of a response, or None."""
    if len(data) < 2:
        return None
    op = struct.unpack('>H', data[:2])[0]
    if op not in (GENERAL_RESPONSE, NEAREST_RESPONSE):
        return None
    n = (len(data) - 2) // ENTRY_SIZE
    return op, [parse_entry(data[2 + i * ENTRY_SIZE:]) for i in range(n)]
