"""Port, modem, protocol, route, address and zone tables, and the first generation's
configuration scalars."""
from .tables import Scalars, Table, enterprise as E, port_facts, register

MIB2 = (1, 3, 6, 1, 2, 1)
I, S, T, A = 'integer', 'octets', 'timeticks', 'ipaddress'


def _gens(*gens):
    """A default that exists only on the named generations."""
    def wrap(fn):
        def default(r, ports):
            return fn(r, ports) if r.generation in gens else None
        return default
    return wrap


def _cols(*spec):
    return {c: (name, kind) for c, name, kind in spec}


# --- first generation: configuration scalars and port table ---------------------------
LEGACY_SCALARS = {
    'name': (E(2, 2, 1, 2, 0), S, True),
    'setting_2_2_2_1_1_1_1': (E(2, 2, 2, 1, 1, 1, 1), I, True),
    'setting_2_2_4_1': (E(2, 2, 4, 1, 0), I, True),
    'setting_2_2_3_1': (E(2, 2, 3, 1, 0), I, True),
    'digest': (E(1, 5, 3, 0), S, True),
    'setting_2_2_5_1': (E(2, 2, 5, 1, 0), I, True),
    'image_version': (E(1, 3, 2, 1, 0), S, False),
    'rom_version': (E(1, 3, 2, 2, 0), S, False),
    'hardware_version': (E(1, 3, 2, 3, 0), S, False),
    'protocol_flags': (E(1, 3, 5, 0), I, False),
    'function_flags': (E(1, 3, 6, 0), I, False),
    'setting_2_2_1_3': (E(2, 2, 1, 3, 0), T, True),
    'setting_2_2_1_4': (E(2, 2, 1, 4, 0), I, True),
    'setting_1_5_4': (E(1, 5, 4, 0), I, True),
    'text_1_5_5': (E(1, 5, 5, 0), S, True),
    'up_time': (E(1, 3, 7, 0), I, False),
    'free_memory': (E(1, 3, 3, 2, 0), I, False),
    'total_memory': (E(1, 3, 3, 1, 0), I, False),
    'setting_2_2_2_1_1_2_1': (E(2, 2, 2, 1, 1, 2, 1), I, True),
    'setting_4_7_1_1_1_1': (E(4, 7, 1, 1, 1, 1), I, True),
}


@_gens('first')
def _legacy_scalars(r, ports):
    v = {'name': r.name, 'setting_2_2_2_1_1_1_1': 11, 'setting_2_2_4_1': 24,
         'setting_2_2_3_1': 23, 'digest': 'hex:' + '5A' * 16, 'setting_2_2_5_1': 25,
         'image_version': 'hex:02000103', 'rom_version': 'hex:010002',
         'hardware_version': 'hex:01000201', 'protocol_flags': 0x6, 'function_flags': 0xD,
         'setting_2_2_1_3': 30000, 'setting_2_2_1_4': 214, 'setting_1_5_4': 154,
         'text_1_5_5': 'Main office', 'up_time': lambda: r.uptime() // 100,
         'free_memory': 393216, 'total_memory': 1048576}
    if r.server_type == 0x01CD:
        v.update(setting_2_2_2_1_1_2_1=2221121, setting_4_7_1_1_1_1=471111)
    return v


@_gens('first')
def _legacy_ports(r, ports):
    return [((n,), {1: name, 2: 100 * n, 3: 0, 4: state, 5: user,
                    6: 0x1 | 0x4, 7: 'Modem %d' % n, 8: 'AT&F', 9: 19200, 10: 2,
                    11: 12345 * n, 12: 6000 * n, 13: 0x98})
            for n, name, state, user in port_facts(r, ports)]


register(
    Scalars('legacy_config', LEGACY_SCALARS, _legacy_scalars),
    Table('legacy_ports', E(2, 2, 1, 1, 1), _cols(
        (1, 'name', S), (2, 'ticks', T), (3, 'column3', I), (4, 'state', I), (5, 'user', S),
        (6, 'functions', I), (7, 'modem', S), (8, 'init', S), (9, 'speed', I), (10, 'flow', I),
        (11, 'idle', T), (12, 'connect', T), (13, 'signals', I)),
        _legacy_ports, writable=(1, 2, 4, 6, 7, 8, 9, 10)),
)


# --- second generation and PLUS: protocols, port lines, sessions, internal modems -------
@_gens('first', 'second', 'plus')
def _protocols(r, ports):
    rows = [(2, 3, 2, 4, 1, 1), (3, 4, 3, 3, 3, 2), (6, 2, 1, 1, 2, 2), (4, 3, 2, 2, 1, 1)]
    return [((n,), dict(enumerate(row, 1))) for n, row in enumerate(rows, 1)]


def _is_plus(r):
    return r.generation == 'plus'


def _internal(r, n):
    return _is_plus(r) and n <= 4


@_gens('second', 'plus')
def _port_lines(r, ports):
    return [((n,), {2: name, 3: state, 4: 'Modem %d' % n,
                    5: 'AT&F&C1', 6: 57600, 7: 3, 8: 0x21, 9: 2 if _internal(r, n) else 3})
            for n, name, state, user in port_facts(r, ports)]


@_gens('second', 'plus')
def _sessions(r, ports):
    rows = []
    for n, name, state, user in port_facts(r, ports):
        if not user:
            continue  # a session row for each port with a session
        row = {c: 0 for c in range(1, 26)}
        row.update({1: n, 2: user, 3: 12 * n, 4: 7, 5: 5, 6: 2,
                    8: 60, 11: '10.1.2.%d' % (100 + n),
                    12: bytes([0, 0, 0x10, n]), 13: bytes([0, 0, 0, 0, 0x20, n]),
                    14: bytes([2, 0, 0, 0, 0x30, n]), 16: 0x6,
                    25: bytes([0xFF, n, 0x80 + n])})
        for c in range(17, 25):
            row[c] = 1000 * n + c
        rows.append(((n,), row))
    return rows


@_gens('plus')
def _modems(r, ports):
    return [((n,), {1: n, 2: 7, 3: 'Internal V.34 %d' % n, 4: 'FW 1.%d' % n, 5: 'HW B',
                    6: 'Country 1', 7: 10, 8: 3, 9: 4, 10: 12, 11: 30 + n})
            for n in range(1, ports + 1) if _internal(r, n)]


register(
    Table('protocols', E(1, 10, 1, 1), _cols(
        (1, 'protocol', I), (2, 'dial_in', I), (3, 'dial_out', I), (4, 'shell', I),
        (5, 'lan_originate', I), (6, 'lan_answer', I)), _protocols),
    Table('port_lines', E(1, 12, 1, 1), _cols(
        (2, 'name', S), (3, 'state', I), (4, 'modem', S), (5, 'init', S), (6, 'speed', I),
        (7, 'flow', I), (8, 'flags', I), (9, 'modem_kind', I)), _port_lines, writable=(3,)),
    Table('sessions', E(1, 14, 1, 1), _cols(
        (1, 'port', I), (2, 'user', S), (3, 'connect', I), (4, 'idle', I), (5, 'column5', I),
        (6, 'activity', I), (7, 'column7', I), (8, 'limit', I), (9, 'column9', I),
        (10, 'column10', I), (11, 'ip', A), (12, 'ipx_network', S), (13, 'ipx_node', S),
        (14, 'node', S), (15, 'column15', I), (16, 'protocols', I),
        *[(c, 'column%d' % c, I) for c in range(17, 25)], (25, 'appletalk', S)), _sessions),
    Table('modems', E(1, 16, 1, 1), _cols(
        (1, 'port', I), (2, 'value', I), (3, 'name', S), (4, 'text4', S), (5, 'text5', S),
        (6, 'text6', S), (7, 'speed', I), (8, 'correction', I), (9, 'compression', I),
        (10, 'column10', I), (11, 'column11', I)), _modems),
)


# --- routes, addresses, AppleTalk --------------------------------------------------------
def _bytes_of(value):
    from .tables import value_of
    return value_of(S, value)


def _network_index(row):
    return tuple(_bytes_of(row[1])[:4])


@_gens('second', 'plus')
def _ipx_routes(r, ports):
    own = [(r.station.network, 0, 1)] + [(net, hops, ticks) for net, hops, ticks in r.routes
                                         if net != r.station.network]
    return [(tuple(net), {1: net, 2: 1 if hops == 0 else 5, 3: hops, 4: ticks,
                          5: bytes(6) if hops == 0 else bytes([0, 0, 0, 0, 0x40, 1]),
                          6: 3 if hops == 0 else 4, 7: 0, 8: 30, 9: 100 + hops})
            for net, hops, ticks in own]


def _ip_index(row):
    import socket
    return tuple(socket.inet_aton(str(row[1])))


@_gens('second', 'plus')
def _ip_routes(r, ports):
    rows = [('0.0.0.0', 1, '10.1.2.1', 4, 3, 600, '0.0.0.0'),
            ('10.1.2.0', 1, '10.1.2.3', 3, 2, 0, '255.255.255.0')]
    return [(_ip_index({1: d}), {1: d, 2: ifx, 3: 1, 4: -1, 5: -1, 6: -1, 7: hop, 8: typ,
                                 9: proto, 10: age, 11: mask, 12: -1, 13: '0.0'})
            for d, ifx, hop, typ, proto, age, mask in rows]


@_gens('second', 'plus')
def _ip_addresses(r, ports):
    return [(_ip_index({1: '10.1.2.3'}), {1: '10.1.2.3', 2: 1, 3: '255.255.255.0', 4: 1,
                                           5: 65535})]


@_gens('second', 'plus')
def _ipx_address(r, ports):
    return {'column1': 1, 'network': r.station.network, 'node': r.station.node, 'column5': 2,
            'appletalk_4_2_15': 0x10015}


def _appletalk_lan_type(r):
    return 4 if r.medium == 'ethernet' else 5


@_gens('second', 'plus')
def _atports(r, ports):
    return [((1,), {1: 1, 2: 'LAN', 3: _appletalk_lan_type(r), 4: 'hex:0064', 5: 'hex:0065',
                    6: 'hex:006480', 7: 1, 8: 1, 9: 1, 10: 'Office', 11: 1})]


def _rtmp_index(row):
    return tuple(_bytes_of(row[1])[:2])


@_gens('second', 'plus')
def _rtmp(r, ports):
    rows = [(0x64, 0x65, '006480', 1, 0), (0xC8, 0xC8, '00C801', 1, 1),
            (0x12C, 0x12D, '00C801', 1, 2)]
    return [(_rtmp_index({1: 'hex:%04X' % s}),
             {1: 'hex:%04X' % s, 2: 'hex:%04X' % e, 3: 'hex:' + hop, 4: 2, 5: port, 6: hops, 7: 2})
            for s, e, hop, port, hops in rows]


def _zip_index(row):
    return tuple(_bytes_of(row[3])[:2]) + (int(row[2]),)


@_gens('second', 'plus')
def _zones(r, ports):
    rows = [('Office', 1, 0x64, 0x65), ('Lab', 2, 0x64, 0x65), ('Remote', 1, 0xC8, 0xC8)]
    return [(_zip_index({2: i, 3: 'hex:%04X' % s}),
             {1: name, 2: i, 3: 'hex:%04X' % s, 4: 'hex:%04X' % e, 5: 1})
            for name, i, s, e in rows]


register(
    Table('ipx_routes', E(4, 6, 1, 12, 1), _cols(
        (1, 'network', S), (2, 'port', I), (3, 'hops', I), (4, 'ticks', I), (5, 'node', S),
        (6, 'type', I), (7, 'column7', I), (8, 'age', I), (9, 'traffic', I)),
        _ipx_routes, index_of=_network_index),
    Table('ip_routes', MIB2 + (4, 21, 1), _cols(
        (1, 'ipRouteDest', A), (2, 'ipRouteIfIndex', I), (3, 'ipRouteMetric1', I),
        (4, 'ipRouteMetric2', I), (5, 'ipRouteMetric3', I), (6, 'ipRouteMetric4', I),
        (7, 'ipRouteNextHop', A), (8, 'ipRouteType', I), (9, 'ipRouteProto', I),
        (10, 'ipRouteAge', I), (11, 'ipRouteMask', A), (12, 'ipRouteMetric5', I),
        (13, 'ipRouteInfo', 'oid')), _ip_routes, index_of=_ip_index),
    Table('ip_addresses', MIB2 + (4, 20, 1), _cols(
        (1, 'ipAdEntAddr', A), (2, 'ipAdEntIfIndex', I), (3, 'ipAdEntNetMask', A),
        (4, 'ipAdEntBcastAddr', I), (5, 'ipAdEntReasmMaxSize', I)),
        _ip_addresses, index_of=_ip_index),
    Scalars('ipx_address', {
        'column1': (E(4, 6, 6, 1, 0), I, False), 'network': (E(4, 6, 6, 2, 0), S, False),
        'node': (E(4, 6, 6, 3, 0), S, False), 'column5': (E(4, 6, 6, 5, 0), I, False),
        'appletalk_4_2_15': (E(4, 2, 15, 0), I, False)}, _ipx_address),
    Table('atports', MIB2 + (13, 3, 1, 1), _cols(
        (1, 'atportIndex', I), (2, 'atportDescr', S), (3, 'atportType', I),
        (4, 'atportNetStart', S), (5, 'atportNetEnd', S), (6, 'atportNetAddress', S),
        (7, 'atportStatus', I), (8, 'atportNetConfig', I), (9, 'atportZoneConfig', I),
        (10, 'atportZone', S), (11, 'atportIfIndex', I)),
        _atports, index_of=lambda row: (int(row[1]),)),
    Table('rtmp', MIB2 + (13, 5, 1, 1), _cols(
        (1, 'rtmpRangeStart', S), (2, 'rtmpRangeEnd', S), (3, 'rtmpNextHop', S),
        (4, 'rtmpType', I), (5, 'rtmpPort', I), (6, 'rtmpHops', I), (7, 'rtmpState', I)),
        _rtmp, index_of=_rtmp_index),
    Table('zones', MIB2 + (13, 7, 1, 1), _cols(
        (1, 'zipZoneName', S), (2, 'zipZoneIndex', I), (3, 'zipZoneNetStart', S),
        (4, 'zipZoneNetEnd', S), (5, 'zipZoneState', I)), _zones, index_of=_zip_index),
)


# --- the maker's further tables ----------------------------------------------------------
@_gens('second', 'plus')
def _ent463(r, ports):
    rows = [(1, 3), (2, 20), (2, 5)]
    return [((k,), {2: c2, 3: bytes([0, 0, 0x10, k]), 4: bytes([0, 0, 0, 0, 0x50, k]), 5: 500 + k,
                    6: 'Service %d' % k, 7: 700 + k, 8: c8, 9: 900 + k})
            for k, (c2, c8) in enumerate(rows, 1)]


@_gens('second', 'plus')
def _ent465(r, ports):
    return [((k,), {2: 'Peer %d' % k, 3: 300 + k, 5: bytes([0, 0, 0, 0, 0x60, k]), 7: 700 + k})
            for k in (1, 2)]


@_gens('second', 'plus')
def _ent466(r, ports):
    return [((k,), {4: 400 + k, 6: 600 + k, 8: 1 if k == 1 else 2, 9: 2 if k == 1 else 1})
            for k in (1, 2)]


register(
    Table('ent_4_6_3_3', E(4, 6, 3, 3, 1), _cols(
        (2, 'column2', I), (3, 'column3', S), (4, 'column4', S), (5, 'column5', I),
        (6, 'column6', S), (7, 'column7', I), (8, 'column8', I), (9, 'column9', I)), _ent463),
    Table('ent_4_6_5_2', E(4, 6, 5, 2, 1), _cols(
        (2, 'column2', S), (3, 'column3', I), (5, 'column5', S), (7, 'column7', I)), _ent465),
    Table('ent_4_6_6_2', E(4, 6, 6, 2, 1), _cols(
        (4, 'column4', I), (6, 'column6', I), (8, 'column8', I), (9, 'column9', I)), _ent466),
)
