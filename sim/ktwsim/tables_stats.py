"""Statistics counters, the activity log, the serial-port group, the maker's scalar groups
and the user table."""
from . import snmp_agent
from .tables import Scalars, Table, enterprise as E, register, value_of

MIB2 = (1, 3, 6, 1, 2, 1)
I, S, C = 'integer', 'octets', 'counter'


def _gens(*gens, medium=None):
    def wrap(fn):
        def default(r, ports):
            if r.generation not in gens or (medium and r.medium != medium):
                return None
            return fn(r, ports)
        return default
    return wrap


def _counters(objects, base):
    """Distinct values for a group's objects: base + 17 * position."""
    return lambda r, ports: {name: base + 17 * i for i, name in enumerate(objects, 1)}


def _group(key, objects, default):
    return Scalars(key, objects, default)


SECOND = ('second', 'plus')
ALL = ('first', 'second', 'plus')

IPX_STATS = {'ipx%d' % n: (E(4, 6, 1, n, 0), C, False) for n in range(1, 12)}

IP_NAMES = {3: 'ipInReceives', 4: 'ipInHdrErrors', 5: 'ipInAddrErrors', 6: 'ipForwDatagrams',
            7: 'ipInUnknownProtos', 8: 'ipInDiscards', 9: 'ipInDelivers', 10: 'ipOutRequests',
            11: 'ipOutDiscards', 12: 'ipOutNoRoutes', 13: 'ipReasmTimeout', 14: 'ipReasmReqds',
            15: 'ipReasmOKs', 16: 'ipReasmFails', 17: 'ipFragOKs', 18: 'ipFragFails',
            19: 'ipFragCreates', 23: 'ipRoutingDiscards'}
IP_STATS = {name: (MIB2 + (4, n, 0), I if n == 13 else C, False) for n, name in IP_NAMES.items()}

DOT3_NAMES = {2: 'dot3StatsAlignmentErrors', 3: 'dot3StatsFCSErrors',
              4: 'dot3StatsSingleCollisionFrames', 5: 'dot3StatsMultipleCollisionFrames',
              6: 'dot3StatsSQETestErrors', 7: 'dot3StatsDeferredTransmissions',
              8: 'dot3StatsLateCollisions', 9: 'dot3StatsExcessiveCollisions',
              10: 'dot3StatsInternalMacTransmitErrors', 11: 'dot3StatsCarrierSenseErrors',
              13: 'dot3StatsFrameTooLongs', 16: 'dot3StatsInternalMacReceiveErrors'}
ETHERNET_STATS = {name: (MIB2 + (10, 7, 2, 1, c, 1), C, False) for c, name in DOT3_NAMES.items()}
ETHERNET_STATS.update({'dot3CollFrequencies.%d' % k: (MIB2 + (10, 7, 5, 1, 3, 1, k), C, False)
                       for k in range(1, 17)})

DOT5_NAMES = ['dot5StatsLineErrors', 'dot5StatsBurstErrors', 'dot5StatsACErrors',
              'dot5StatsAbortTransErrors', 'dot5StatsInternalErrors', 'dot5StatsLostFrameErrors',
              'dot5StatsReceiveCongestions', 'dot5StatsFrameCopiedErrors', 'dot5StatsTokenErrors',
              'dot5StatsSoftErrors', 'dot5StatsHardErrors', 'dot5StatsSignalLoss',
              'dot5StatsTransmitBeacons', 'dot5StatsRecoverys', 'dot5StatsLobeWires',
              'dot5StatsRemoves', 'dot5StatsSingles', 'dot5StatsFreqErrors']
TOKEN_RING_STATS = {name: (MIB2 + (10, 9, 2, 1, c, 1), C, False) for c, name in enumerate(DOT5_NAMES, 2)}
TOKEN_RING_STATS.update({'dot5RingState': (MIB2 + (10, 9, 1, 1, 4, 1), I, False),
                         'dot5RingSpeed': (MIB2 + (10, 9, 1, 1, 6, 1), I, False),
                         'dot5UpStream': (MIB2 + (10, 9, 1, 1, 7, 1), S, False)})

DDP_NAMES = ['ddpOutRequests', 'ddpOutShorts', 'ddpOutLongs', 'ddpInReceives', 'ddpForwRequests',
             'ddpInLocalDatagrams', 'ddpNoProtocolHandlers', 'ddpOutNoRoutes', 'ddpTooShortErrors',
             'ddpTooLongErrors', 'ddpBroadcastErrors', 'ddpShortDDPErrors', 'ddpHopCountErrors',
             'ddpChecksumErrors']
DDP_STATS = {name: (MIB2 + (13, 4, n, 0), C, False) for n, name in enumerate(DDP_NAMES, 1)}


@_gens(*ALL, medium='token-ring')
def _token_ring(r, ports):
    v = _counters(DOT5_NAMES, 5000)(r, ports)
    v.update(dot5RingState=3, dot5RingSpeed=4, dot5UpStream=bytes([0x10, 0, 0x5A, 1, 2, 3]))
    return v


register(
    _group('ipx_stats', IPX_STATS, _gens(*ALL)(_counters(list(IPX_STATS), 1000))),
    _group('ip_stats', IP_STATS, _gens(*SECOND)(_counters(list(IP_STATS), 2000))),
    _group('ethernet_stats', ETHERNET_STATS,
           _gens(*ALL, medium='ethernet')(_counters(list(ETHERNET_STATS), 3000))),
    _group('token_ring_stats', TOKEN_RING_STATS, _token_ring),
    _group('ddp_stats', DDP_STATS, _gens(*SECOND)(_counters(DDP_NAMES, 4000))),
    _group('ent_4_6_2', {'scalar1': (E(4, 6, 2, 1, 0), I, False),
                         'scalar2': (E(4, 6, 2, 2, 0), I, False)},
           _gens(*SECOND)(lambda r, p: {'scalar1': 4621, 'scalar2': 4622})),
    _group('ent_4_6_3', {'scalar1': (E(4, 6, 3, 1, 0), I, False),
                         'scalar2': (E(4, 6, 3, 2, 0), I, False)},
           _gens(*SECOND)(lambda r, p: {'scalar1': 4631, 'scalar2': 4632})),
    _group('appletalk_dialin', {'network': (E(4, 2, 16, 0), S, False),
                                'zone': (E(4, 2, 17, 0), S, False),
                                'role': (E(4, 2, 18, 0), I, False)},
           _gens(*SECOND)(lambda r, p: {'network': 'hex:0000012C', 'zone': 'Dial-In',
                                        'role': 2})),
)


# --- the activity log: the count apart from the rows; E.1.6.5.0 = 2 empties both ---------
LOG_ENTRY = E(1, 6, 3, 1)


def _clear_log(r, oid, value):
    if value == 2:
        r.tree.remove_subtree(LOG_ENTRY)
        r.tree.get(E(1, 6, 1, 0)).value = 0


@_gens(*SECOND)
def _log_rows(r, ports):
    rows = [(6, 12, 'Port 2 connected', 'Port 2', 'USER2'), (8, 18, 'Dial-in accepted', 'Port 2',
                                                              'USER2'),
            (5, 16, 'Line check failed', 'Port 3', '')]
    return [((n,), {1: n, 2: p, 3: c, 4: 820000000 + 60 * n, 5: n * 10, 6: m, 7: port, 8: u})
            for n, (p, c, m, port, u) in enumerate(rows, 1)]


register(
    Scalars('log', {'count': (E(1, 6, 1, 0), I, False), 'clear': (E(1, 6, 5, 0), I, True)},
            _gens(*SECOND)(lambda r, p: {'count': 3, 'clear': 1}), setters={'clear': _clear_log}),
    Table('log_entries', LOG_ENTRY, {c: ('column%d' % c, I if c <= 5 else S) for c in range(1, 9)},
          _log_rows, index_of=lambda row: (int(row[1]),)),
)


# --- the serial-port group and the maker's groups E.2.1.1 and E.1.12.2 -------------------
@_gens(*ALL)
def _rs232_ports(r, ports):
    return [((n,), {1: n, 2: 2, 3: 4, 4: 3, 5: 9600 * n, 6: 9600 * n})
            for n in range(1, ports + 1)]


@_gens(*SECOND)
def _ent211_rows(r, ports):
    return [((n,), {1: n, 2: 20 + n, 3: 'Entry %d' % n, 4: 40 + n, 5: 50 + n, 6: 60 + n, 7: 70 + n})
            for n in (1, 2)]


@_gens(*SECOND)
def _ent1122_rows(r, ports):
    return [((n,), {1: 'Line %d' % n}) for n in range(1, ports + 1)]


register(
    Scalars('rs232', {'rs232Number': (MIB2 + (10, 33, 1, 0), I, False)},
            _gens(*ALL)(lambda r, p: {'rs232Number': p})),
    Table('rs232_ports', MIB2 + (10, 33, 2, 1), {
        1: ('rs232PortIndex', I), 2: ('rs232PortType', I), 3: ('rs232PortInSigNumber', I),
        4: ('rs232PortOutSigNumber', I), 5: ('rs232PortInSpeed', I),
        6: ('rs232PortOutSpeed', I)}, _rs232_ports),
    Scalars('ent_2_1_1', {'scalar%d' % n: (E(2, 1, 1, n, 0), I, False) for n in (1, 2, 3)},
            _gens(*SECOND)(lambda r, p: {'scalar1': 2111, 'scalar2': 2112, 'scalar3': 2113})),
    Table('ent_2_1_1_4', E(2, 1, 1, 4, 1), {c: ('column%d' % c, S if c == 3 else I)
                                            for c in range(1, 8)}, _ent211_rows),
    Table('ent_1_12_2', E(1, 12, 2, 1), {1: ('text', S)}, _ent1122_rows),
)


# --- the user table, indexed by the name as a string --------------------------------------
USER_ENTRY = E(1, 5, 1, 1)
USER_COLUMNS = {1: ('name', S), 2: ('password', S), 3: ('flags', I), 4: ('dialback', S)}


def _name_index(name):
    b = value_of(S, name)
    return (len(b),) + tuple(b)


@_gens(*ALL)
def _users(r, ports):
    return [(_name_index(n), {1: n, 2: p, 3: f, 4: d})
            for n, p, f, d in (('ADMIN', 'secret', 0x3F, ''), ('JOE', 'joespw', 0x7, '5551234'))]


def _user_set(r, varbinds):
    """(error-status, error-index) of a SetRequest on the user table: a row that does not
    exist answers readOnly at index 2 unless column 1 comes alone, which creates it; an
    empty column 1 deletes the row."""
    rows = {}
    for i, (oid, kind, value) in enumerate(varbinds, 1):
        rest = oid[len(USER_ENTRY):]
        col, index = (rest[0], rest[1:]) if rest else (0, ())
        if col not in USER_COLUMNS or not index or index[0] != len(index) - 1:
            return snmp_agent.NO_SUCH_NAME, i
        if kind != USER_COLUMNS[col][1]:
            return snmp_agent.BAD_VALUE, i
        rows.setdefault(index, []).append((i, col, value))
    plan = []
    for index, sets in rows.items():
        exists = r.tree.get(USER_ENTRY + (1,) + index) is not None
        name = [v for _, c, v in sets if c == 1]
        if name and not name[0]:
            plan.append(('delete', index, None))
        elif not exists and [c for _, c, _ in sets] == [1]:
            if name[0] != bytes(index[1:]):
                return snmp_agent.BAD_VALUE, sets[0][0]
            plan.append(('create', index, name[0]))
        elif not exists:
            return snmp_agent.READ_ONLY, 2
        else:
            for i, c, v in sets:
                if c == 1 and v != bytes(index[1:]):
                    return snmp_agent.BAD_VALUE, i
            plan.append(('change', index, sets))
    for what, index, arg in plan:
        if what == 'delete':
            for col in USER_COLUMNS:
                r.tree.remove(USER_ENTRY + (col,) + index)
        elif what == 'create':
            USERS.define_row(r, index, {1: arg, 2: b'', 3: 0, 4: b''})
        else:
            for _, c, v in arg:
                r.tree.get(USER_ENTRY + (c,) + index).value = v
    return snmp_agent.NO_ERROR, 0


class UserTable(Table):
    def install(self, r, given, ports):
        super().install(r, given, ports)
        r.tree.set_hook(USER_ENTRY, lambda varbinds: _user_set(r, varbinds))

    def remove(self, r):
        super().remove(r)
        r.tree.set_hook(USER_ENTRY, None)


USERS = UserTable('user_table', USER_ENTRY, USER_COLUMNS, _users,
                  index_of=lambda row: _name_index(row[1]))
register(USERS)
