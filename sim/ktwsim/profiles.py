"""Device profiles: the maker's objects of each server type, with consistent values.

A profile is built for a router from its generation ('first', 'second', 'plus') and its
description. It is a dict:

  'values':  {key: value}   the device's facts (name, versions, memory, clock, ...), from which
                            both the SNMP objects and the native device block are made, so that
                            the two views of one router agree
  'ports':   [{'name', 'state', 'user'}]   the serial ports (a user means a session)
  'objects': [(oid tuple, kind, value, writable)]   the objects defined in the router's tree
  'strings': [bytes]        the native string list

Another group of objects is added as a function taking (router, profile) and appending to
profile['objects'] (see EXTENSIONS); define() then puts everything into the router's tree.
Every profile ends with an object after the maker's subtree, so walks never meet the end of
the view. A description may override values (`"profile": {"values": {...}, "ports": [...]}`).
"""
import struct

from . import constants

FIRST, SECOND, PLUS = 'first', 'second', 'plus'

# Functions that add objects of further groups to a profile: fn(router, profile).
EXTENSIONS = []


def E(*sub):
    return constants.get().enterprise_oid + tuple(sub)


UPTIME = 'uptime'  # a value that reads the router's up time


def _default_ports(generation):
    count = {FIRST: 4, SECOND: 4, PLUS: 8}[generation]
    ports = []
    for i in range(1, count + 1):
        # Port 1 and port 3 carry sessions; the others are idle.
        user = {1: 'alice', 3: 'bob'}.get(i, '')
        if generation == FIRST:
            state = 3 if user else 0
        else:
            state = 4 if user else 3
        ports.append({'name': 'Port %d' % i, 'state': state, 'user': user})
    return ports


def _default_values(router):
    return {
        'name': router.name,
        'image': [2, 1, 0, 0x80, 3],       # major, minor, third, stage code, revision
        'rom': [1, 4, 0, 0x60, 2],
        'hardware': 3,
        'driver_version': b'\x01\x02\x00\x80\x05',
        'driver_id': 'TR16',
        'software': 312,                   # E.2.1.2.4.0: 3.12
        'boot_prom': 0x00800000,
        'extra_value': 7,                  # E.1.7.5.0
        'time': 800000000,
        'gmt': 3600,
        'clock3': 55,
        'total_memory': 4194304,
        'free_memory': 1048576,
        'counters': [11, 12, 13, 14],      # E.1.10.2.0 .. E.1.10.5.0
        'port_count1': 8,
        'port_count2': 4,
        'digest': b'',
        'settings': bytes(range(1, 9)),    # native block bytes 66..73
        'last': 0x5A,                      # native block byte 527
        'protocols': [(1, 2, 2, 2), (2, 1, 1, 1), (3, 2, 1, 1), (4, 1, 1, 2)],
        'general': {'185': 21, '1814': 22, '159': 23, '161': 5, '11118': 24, '1510': 25,
                    '4221': 26, '4220': 27},
    }


def build(router, desc):
    over = desc.get('profile', {}) or {}
    values = _default_values(router)
    values.update(over.get('values', {}))
    ports = over.get('ports') or _default_ports(router.generation)
    strings = [s.encode('cp1252') for s in over.get('strings', ['Tidewell', 'K490', 'Boot'])]
    p = {'values': values, 'ports': ports, 'objects': [], 'strings': strings}
    if router.generation == FIRST:
        _first_generation(p)
    else:
        _second_generation(p)
    for fn in EXTENSIONS:
        fn(router, p)
    # Beyond the maker's subtree: a walk that leaves it still gets an answer.
    ent = constants.get().enterprise
    p['objects'].append(((1, 3, 6, 1, 4, 1, ent + 1, 1, 0), 'integer', 0, False))
    return p


def _old_version(v):
    # First-generation octets p0..p3: revision, stage code, minor, major.
    return bytes([v[4], v[3], v[1], v[0]])


def _first_generation(p):
    v, o = p['values'], p['objects']
    o += [
        (E(1, 3, 1, 1, 0), 'integer', 3, True),          # mode: 3 running
        (E(1, 3, 2, 1, 0), 'octets', _old_version(v['image']), False),
        (E(1, 3, 2, 2, 0), 'octets', _old_version(v['rom']), False),
        (E(1, 3, 2, 3, 0), 'octets', bytes([0, 0, 0, v['hardware']]), False),
        (E(1, 3, 3, 1, 0), 'integer', v['total_memory'], False),
        (E(1, 3, 3, 2, 0), 'integer', v['free_memory'], False),
        (E(1, 3, 4, 1, 0), 'integer', v['time'], True),
        (E(1, 3, 4, 2, 0), 'integer', v['gmt'], True),
        (E(1, 3, 5, 0), 'integer', 0x4, False),
        (E(1, 3, 6, 0), 'integer', 0xD, False),
        (E(1, 3, 7, 0), 'timeticks', UPTIME, False),
        (E(1, 5, 3, 0), 'octets', v['digest'], True),
        (E(1, 7, 5, 0), 'integer', v['extra_value'], False),
        (E(1, 5, 2, 0), 'integer', 31, True),
        (E(2, 2, 1, 2, 0), 'octets', v['name'], True),
        (E(2, 2, 2, 1, 1, 1, 1), 'integer', 32, True),
        (E(2, 2, 3, 1, 0), 'integer', 34, True),
        (E(2, 2, 4, 1, 0), 'integer', 33, True),
        (E(2, 2, 5, 1, 0), 'integer', 35, True),
    ]
    for n, port in enumerate(p['ports'], 1):
        o += [(E(2, 2, 1, 1, 1, 1, n), 'octets', port['name'], True),
              (E(2, 2, 1, 1, 1, 2, n), 'timeticks', 100 * n, True),
              (E(2, 2, 1, 1, 1, 4, n), 'integer', port['state'], True),
              (E(2, 2, 1, 1, 1, 5, n), 'octets', port['user'], False)]


def _second_generation(p):
    v, o = p['values'], p['objects']
    g = v['general']
    o += [
        (E(1, 5, 8, 0), 'integer', 1, True),
        (E(1, 5, 9, 0), 'integer', g['159'], False),
        (E(1, 5, 10, 0), 'integer', g['1510'], False),
        (E(1, 6, 1, 0), 'integer', g['161'], False),
        (E(1, 6, 5, 0), 'integer', 1, True),
        (E(1, 7, 1, 0), 'octets', bytes(v['image']), False),
        (E(1, 7, 2, 0), 'octets', bytes(v['rom']), False),
        (E(1, 7, 3, 0), 'integer', v['hardware'], False),
        (E(1, 7, 4, 0), 'octets', v['driver_id'], False),
        (E(1, 7, 5, 0), 'integer', v['extra_value'], False),
        (E(1, 8, 1, 0), 'integer', v['total_memory'], False),
        (E(1, 8, 2, 0), 'integer', v['free_memory'], False),
        (E(1, 8, 5, 0), 'integer', g['185'], False),
        (E(1, 8, 14, 0), 'integer', g['1814'], False),
        (E(1, 9, 1, 0), 'integer', v['clock3'], True),
        (E(1, 9, 2, 0), 'integer', v['gmt'], True),
        (E(1, 9, 3, 0), 'integer', v['time'], True),
        (E(1, 11, 11, 0), 'octets', v['name'], False),
        (E(1, 11, 16, 0), 'integer', 1, True),
        (E(1, 11, 18, 0), 'integer', g['11118'], False),
        (E(1, 12, 3, 0), 'integer', v['port_count1'], False),
        (E(1, 12, 4, 0), 'integer', v['port_count2'], False),
        (E(2, 1, 2, 4, 0), 'integer', v['software'], False),
        (E(2, 1, 2, 5, 0), 'integer', v['boot_prom'], False),
        (E(4, 2, 20, 0), 'integer', g['4220'], False),
        (E(4, 2, 21, 0), 'integer', g['4221'], False),
        (E(4, 3, 1, 0), 'integer', 0, True),
        (E(4, 3, 2, 0), 'integer', 0, True),
        (E(4, 9, 1, 1, 1, 0), 'integer', 0, True),
        (E(4, 9, 1, 2, 1, 0), 'integer', 0, True),
    ]
    for i, value in enumerate(v['counters'], 2):
        o.append((E(1, 10, i, 0), 'integer', value, False))
    for n, row in enumerate(v['protocols'], 1):
        for col, value in enumerate(row, 1):
            o.append((E(1, 10, 1, 1, col, n), 'integer', value, False))
    for n, port in enumerate(p['ports'], 1):
        o += [(E(1, 12, 1, 1, 2, n), 'octets', port['name'], False),
              (E(1, 12, 1, 1, 3, n), 'integer', port['state'], True)]
        if port['user']:
            # A session row is named by the number of its port.
            o.append((E(1, 14, 1, 1, 2, n), 'octets', port['user'], False))


def native_block(router, profile):
    """The 528-byte native device block of the profile's values."""
    v = profile['values']
    b = bytearray(528)
    name = v['name'].encode('cp1252')[:33]
    b[0] = len(name)
    b[1:1 + len(name)] = name
    digest = bytes(v['digest'])[:8]
    b[34:34 + len(digest)] = digest
    struct.pack_into('>I', b, 42, v['time'] & 0xFFFFFFFF)
    img, rom = v['image'], v['rom']
    b[46:50] = bytes([img[0], img[1], img[3], img[4]])
    b[50:54] = bytes([rom[0], rom[1], rom[3], rom[4]])
    b[54] = v['hardware'] & 0x0F
    struct.pack_into('>II', b, 56, v['free_memory'], v['total_memory'])
    b[65] = 1
    b[66:74] = bytes(v['settings'])[:8]
    b[527] = v['last']
    return b


def define(router, profile):
    for oid, kind, value, writable in profile['objects']:
        if value == UPTIME:
            router.tree.define(oid, kind, getter=router.uptime)
        else:
            router.tree.define(oid, kind, value, writable)
