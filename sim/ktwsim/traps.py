"""The activity logger's side of a router: the registration objects, the administrator
password digest, activity traps sent to the registered station, raw datagrams, and the SAP
entry as a `replace` fault rewrites it."""
import os
import struct
import time

from . import constants, ipx, sap, snmp_agent

# Offsets under the enterprise number.
REGISTER = (1, 6, 2, 0)       # INTEGER: 8 registers, 1 unregisters
TRAP_MODE = (4, 4, 1, 0)      # INTEGER: 3 on, 1 ends the trap destination
TRAP_DEST = (4, 4, 2, 0)      # OCTET STRING: 12 bytes of IPX address, empty ends it
LOGIN_TEST = (1, 7, 1, 0)     # INTEGER, read to test a login
DIGEST = (1, 5, 3, 0)         # OCTET STRING: MD4 of the lower-cased administrator password
COLUMNS = (4, 6, 1)           # the activity-log columns the trap bindings are named by

TEXT_COMMUNITY = '~~~~~~'     # what the logger sends to first-generation routers


# ---- MD4 (RFC 1320), our own ---------------------------------------------------------------

def _rotl(x, n):
    x &= 0xFFFFFFFF
    return ((x << n) | (x >> (32 - n))) & 0xFFFFFFFF


def md4(message):
    m = bytes(message)
    n = len(m)
    m += b'\x80' + b'\0' * ((55 - n) % 64) + struct.pack('<Q', n * 8)
    a, b, c, d = 0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476
    for off in range(0, len(m), 64):
        x = struct.unpack('<16I', m[off:off + 64])
        aa, bb, cc, dd = a, b, c, d
        f = lambda x_, y, z: (x_ & y) | (~x_ & z)
        g = lambda x_, y, z: (x_ & y) | (x_ & z) | (y & z)
        h = lambda x_, y, z: x_ ^ y ^ z
        for i in range(16):
            k, s = i, (3, 7, 11, 19)[i % 4]
            a, b, c, d = d, _rotl(a + f(b, c, d) + x[k], s), b, c
        for i in range(16):
            k, s = (i % 4) * 4 + i // 4, (3, 5, 9, 13)[i % 4]
            a, b, c, d = d, _rotl(a + g(b, c, d) + x[k] + 0x5A827999, s), b, c
        order = (0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15)
        for i in range(16):
            k, s = order[i], (3, 9, 11, 15)[i % 4]
            a, b, c, d = d, _rotl(a + h(b, c, d) + x[k] + 0x6ED9EBA1, s), b, c
        a, b, c, d = (a + aa) & 0xFFFFFFFF, (b + bb) & 0xFFFFFFFF, (c + cc) & 0xFFFFFFFF, (d + dd) & 0xFFFFFFFF
    return struct.pack('<4I', a, b, c, d)


def password_digest(password):
    """The digest object's value: MD4 of the lower-cased password, empty for none."""
    if not password:
        return b''
    return md4(password.encode('cp1252').lower())


# ---- the objects ---------------------------------------------------------------------------

def install(router, desc):
    """Defines the logger's objects on a router and the keys admin_password, sap_name and
    trap_interval (seconds between activity traps to a registered station; 0: none, the
    default of $KTW_SIM_TRAP_INTERVAL)."""
    ent = constants.get().enterprise_oid
    router.trap_destination = None
    interval = float(desc.get('trap_interval', os.environ.get('KTW_SIM_TRAP_INTERVAL', 0) or 0))
    periodic = {'timer': None, 'n': 0}

    def tick():
        periodic['timer'] = None
        if router.trap_destination is None:
            return
        periodic['n'] += 1
        n = periodic['n']
        send_traps(router, {'columns': [n, (5, 8, 6)[n % 3], (2, 13, 18)[n % 3], int(time.time()), 0,
                                        'Activity %d of %s' % (n, router.name), 'Serial%d' % (n % 4 + 1),
                                        ('alice', 'bob', '')[n % 3]]})
        periodic['timer'] = router.sim.timers.after(interval, tick)
    router.sap_name = desc.get('sap_name', router.name)
    if len(router.sap_name.encode('cp1252')) > 47:
        raise ValueError('a SAP name has at most 47 characters')
    if router.generation == 'first' and 'communities' not in desc:
        router.communities.setdefault(TEXT_COMMUNITY, 'write')
    t = router.tree

    def set_mode(value):
        t.get(ent + TRAP_MODE).value = value
        if value == 1:
            router.trap_destination = None

    def set_dest(value):
        t.get(ent + TRAP_DEST).value = value
        router.trap_destination = ipx.Address.unpack(value) if len(value) == 12 else None
        if router.trap_destination is not None and interval > 0 and periodic['timer'] is None:
            periodic['timer'] = router.sim.timers.after(interval, tick)
            router.sim.wake()

    t.define(ent + REGISTER, 'integer', 1, True)
    t.define(ent + TRAP_MODE, 'integer', 1, True, setter=set_mode)
    t.define(ent + TRAP_DEST, 'octets', b'', True, setter=set_dest,
             validate=lambda v: len(v) in (0, 12))
    if t.get(ent + LOGIN_TEST) is None:  # the profile's image version serves where it has one
        t.define(ent + LOGIN_TEST, 'integer', 1, True)
    # The digest object is the profile's (writable, as the summary write sets it); an
    # admin_password in the description gives its value.
    if 'admin_password' in desc or t.get(ent + DIGEST) is None:
        t.define(ent + DIGEST, 'octets', password_digest(desc.get('admin_password', '')), True)


def sap_entry(router, overrides=None):
    """The router's SAP entry, with the fields a `replace` fault names changed."""
    o = dict(overrides or {})
    num = lambda k, v: o[k] if isinstance(o.get(k), int) else int(str(o.get(k, v)), 0)
    net = ipx.parse_net(o['network']) if 'network' in o else router.station.network
    node = ipx.parse_node(o['node']) if 'node' in o else router.station.node
    return sap.entry(num('type', router.server_type), o.get('name', router.sap_name), net, node,
                     num('socket', router.advertised_socket), num('hops', router.hops))


# ---- traps ---------------------------------------------------------------------------------

DEFAULT_COLUMNS = [17, 5, 2, 1700000000, 4294967295, 'Port 1 connected', 'Serial1', 'alice']
COLUMN_KINDS = ['integer', 'integer', 'integer', 'gauge', 'counter', 'octets', 'octets', 'octets']


def trap_message(router, spec, seq=0):
    """The bytes of one activity trap; spec keys: columns (8 values), kinds, bindings (how many
    to send), enterprise, generic, specific, pdu ('trap' or 'response'), community, garbage."""
    if spec.get('garbage'):
        return bytes((i * 37 + 11 + seq) & 0xFF for i in range(int(spec.get('garbage'))))
    ent = constants.get().enterprise_oid
    columns = list(spec.get('columns', DEFAULT_COLUMNS))
    kinds = list(spec.get('kinds', COLUMN_KINDS))
    count = int(spec.get('bindings', len(columns)))
    varbinds = []
    for i in range(count):
        value = columns[i % len(columns)]
        kind = kinds[i % len(kinds)]
        if kind in ('octets', 'opaque') and isinstance(value, str):
            value = value.encode('cp1252')
        varbinds.append((ent + COLUMNS + (i + 1, 1), kind, value))
    community = spec.get('community', 'public').encode('cp1252')
    if spec.get('pdu') == 'response':
        return snmp_agent.encode(community, snmp_agent.RESPONSE, seq, 0, 0, varbinds)
    msg = snmp_agent.Message()
    msg['version'] = 0
    msg['community'] = community
    pdu = snmp_agent.TrapPDU()
    pdu['enterprise'] = snmp_agent.parse_oid(spec['enterprise']) if 'enterprise' in spec else ent + (1,)
    pdu['agent-addr'] = snmp_agent.IpAddress(bytes([10, 0, 0, 5]))
    pdu['generic-trap'] = int(spec.get('generic', 6))
    pdu['specific-trap'] = int(spec.get('specific', 1))
    pdu['time-stamp'] = snmp_agent.TimeTicks(router.uptime())
    vbl = pdu['variable-bindings']
    for i, (oid, kind, value) in enumerate(varbinds):
        vb = snmp_agent.VarBind()
        vb['name'] = oid
        vb['value'] = snmp_agent.make_value(kind, value)
        vbl.setComponentByPosition(i, vb)
    msg['data'].setComponentByName('trap', pdu)
    from pyasn1.codec.ber import encoder
    return encoder.encode(msg)


def send_traps(router, spec):
    """Sends spec['count'] (1) traps to the registered station (or spec['to']); returns the count."""
    dst = ipx.Address.unpack(bytes.fromhex(spec['to'].replace(':', ''))) if 'to' in spec \
        else router.trap_destination
    if dst is None:
        raise ValueError('%s has no trap destination' % router.name)
    n = int(spec.get('count', 1))
    for i in range(n):
        router.station.send(dst, ipx.SOCKET_TRAP, trap_message(router, spec, i))
    return n


def send_raw(router, rest):
    """`SOCKET NET:NODE:SOCKET HEX`: one datagram from the router's socket."""
    parts = rest.split()
    if len(parts) != 3:
        raise ValueError('send NAME SOCKET NET:NODE:SOCKET HEX')
    dst = ipx.Address.unpack(bytes.fromhex(parts[1].replace(':', '')))
    data = bytes.fromhex(parts[2])
    if router.station.send(dst, int(parts[0], 16), data) is None:
        raise ValueError('datagram too long')
