"""The routers' tables: standard objects against the MIB modules, descriptions and `set`,
the activity log's count and clear, and the user table's create and delete rules."""
import os
import re
import unittest

from helpers import SimTestCase
from ktwsim import constants, control, snmp_agent as sa

MIB_DIR = '/usr/lib/python3/dist-packages/pysnmp_mibs'
MIB_MODULES = ('IP-MIB', 'EtherLike-MIB', 'TOKENRING-MIB', 'APPLETALK-MIB', 'RS-232-MIB')
E = constants.get().enterprise_oid

# syntax names of the MIB modules (types and textual conventions) and the kind each is sent as
SYNTAX_KIND = {
    'Counter32': 'counter', 'Gauge32': 'gauge', 'TimeTicks': 'timeticks', 'IpAddress': 'ipaddress',
    'Integer32': 'integer', 'Integer': 'integer', 'InterfaceIndex': 'integer',
    'OctetString': 'octets', 'DisplayString': 'octets', 'MacAddress': 'octets',
    'ATNetworkNumber': 'octets', 'DdpNodeAddress': 'octets', 'ATName': 'octets',
    'ObjectIdentifier': 'oid',
}

# ipRouteTable is in RFC 1213 only, which the MIB package does not carry
RFC1213_IP_ROUTE = {c: ('MibTableColumn', k) for c, k in zip(
    range(1, 14), ['IpAddress', 'Integer', 'Integer', 'Integer', 'Integer', 'Integer', 'IpAddress',
                   'Integer', 'Integer', 'Integer', 'IpAddress', 'Integer', 'ObjectIdentifier'])}


def mib_nodes():
    """{oid: (node class, syntax name)} of the scalars and columns of the MIB modules, read
    from their compiled sources (loading them needs pysnmp versions that may not match)."""
    nodes = {}
    pat = re.compile(r'^\w+ = (MibScalar|MibTableColumn)\(\(([\d, ]+)\), (\w+)\(')
    for mod in MIB_MODULES:
        with open(os.path.join(MIB_DIR, mod + '.py'), encoding='utf-8') as f:
            for line in f:
                m = pat.match(line)
                if m:
                    oid = tuple(int(x) for x in m.group(2).split(','))
                    nodes[oid] = (m.group(1), m.group(3))
    for c, node in RFC1213_IP_ROUTE.items():
        nodes[(1, 3, 6, 1, 2, 1, 4, 21, 1, c)] = node
    return nodes


@unittest.skipUnless(os.path.isdir(MIB_DIR), 'python3-pysnmp4-mibs is not installed')
class StandardObjectsTest(SimTestCase):
    SUBTREES = [(1, 3, 6, 1, 2, 1, 4), (1, 3, 6, 1, 2, 1, 10, 7), (1, 3, 6, 1, 2, 1, 10, 9),
                (1, 3, 6, 1, 2, 1, 10, 33), (1, 3, 6, 1, 2, 1, 13)]

    def test_every_standard_object_has_its_module_name_and_syntax(self):
        nodes = mib_nodes()
        for model in ('K490-002', 'K490-001', 'K490-011', 0x01CD):
            r = self.add(name='M%s' % str(model)[-3:], type=model)
            seen = 0
            for oid, obj in r.tree.items():
                if not any(oid[:len(s)] == s for s in self.SUBTREES):
                    continue
                hits = [n for n in nodes if oid[:len(n)] == n and len(oid) > len(n)]
                self.assertTrue(hits, '%s: %s is in no module' % (model, sa.format_oid(oid)))
                node = max(hits, key=len)
                cls, syntax = nodes[node]
                if cls == 'MibScalar':
                    self.assertEqual(oid[len(node):], (0,), sa.format_oid(oid))
                self.assertEqual(obj.kind, SYNTAX_KIND[syntax], sa.format_oid(oid))
                seen += 1
            self.assertGreater(seen, 40, model)

    def test_table_instances_follow_the_index(self):
        r = self.add(name='IDX', type='K490-002')
        self.assertIsNotNone(r.tree.get('1.3.6.1.2.1.4.21.1.11.10.1.2.0'))   # ipRouteMask.dest
        self.assertIsNotNone(r.tree.get('1.3.6.1.2.1.4.20.1.3.10.1.2.3'))    # ipAdEntNetMask.addr
        self.assertIsNotNone(r.tree.get('1.3.6.1.2.1.13.5.1.1.5.0.200'))     # rtmpPort.start
        self.assertIsNotNone(r.tree.get('1.3.6.1.2.1.13.7.1.1.1.0.100.2'))   # zipZoneName.start.i

    def add(self, **desc):
        return self.sim.add_router(dict(desc, sap_interval=0))


class TablesCase(SimTestCase):
    def setUp(self):
        super().setUp()
        self.ctl = control.Control(self.sim)

    def ok(self, line):
        out = self.ctl.handle(line)
        self.assertTrue(out[0].startswith('ok'), out)
        return out

    def walk(self, r, column):
        """Instances of one column, by GetNext."""
        got, oid = [], column
        while True:
            nxt = r.tree.next(oid)
            if nxt is None or nxt[0][:len(column)] != column:
                return got
            got.append(nxt[0][len(column):])
            oid = nxt[0]

    def has(self, r, prefix):
        nxt = r.tree.next(prefix)
        return r.tree.get(prefix) is not None or nxt is not None and nxt[0][:len(prefix)] == prefix

    def snmp_reply(self):
        for p in self.client.wait(2.0):
            return sa.decode(p.data)
        self.fail('no reply')


class TableSettingsTest(TablesCase):

    def test_rows_with_gaps_from_a_description_and_from_set(self):
        r = self.sim.add_router({'name': 'G1', 'type': 'K490-011', 'sap_interval': 0, 'tables': {
            'port_lines': [{'index': n, 'name': 'P%d' % n, 'state': 3} for n in (1, 2, 5)],
            'modems': [{'index': 2, 'port': 2, 'name': 'X' * 70}]}})
        self.assertEqual(self.walk(r, E + (1, 12, 1, 1, 2)), [(1,), (2,), (5,)])
        self.assertEqual(self.walk(r, E + (1, 16, 1, 1, 3)), [(2,)])
        self.ok('set G1 {"tables": {"port_lines": [{"index": 3, "2": "Q", "9": 2}], "log": null}}')
        self.assertEqual(self.walk(r, E + (1, 12, 1, 1, 2)), [(3,)])
        self.assertEqual(r.tree.get(E + (1, 12, 1, 1, 9, 3)).value, 2)
        self.assertIsNone(r.tree.get(E + (1, 6, 1, 0)))
        self.assertEqual(self.walk(r, E + (1, 14, 1, 1, 2)), [(1,), (3,)])   # untouched: the sessions
        for bad in ('{"tables": {"nothing": []}}', '{"tables": {"port_lines": [{"99": 1, "index": 1}]}}',
                    '{"tables": {"port_lines": [{"name": "no index"}]}}'):
            self.assertTrue(self.ctl.handle('set G1 ' + bad)[0].startswith('err'), bad)

    def test_profiles_have_their_tables(self):
        cases = [  # type, tables present, tables absent
            (0x01CD, [(2, 2, 1, 2, 0), (4, 7, 1, 1, 1, 1), (2, 2, 1, 1, 1, 13, 1)], [(1, 6, 1, 0)]),
            (0x01CB, [(2, 2, 1, 2, 0)], [(4, 7, 1, 1, 1, 1), (1, 12, 1, 1, 2, 1)]),
            ('K490-002', [(1, 12, 1, 1, 9, 1), (1, 6, 1, 0), (4, 6, 1, 12, 1, 1)],
             [(1, 16, 1, 1, 1, 1), (2, 2, 1, 2, 0)]),
            ('K490-011', [(1, 16, 1, 1, 11, 4)], [(1, 16, 1, 1, 1, 5)]),
        ]
        for i, (t, present, absent) in enumerate(cases):
            r = self.sim.add_router({'name': 'PR%d' % i, 'type': t, 'sap_interval': 0})
            for sub in present:
                self.assertTrue(self.has(r, E + sub), (t, sub))
            for sub in absent:
                self.assertFalse(self.has(r, E + sub), (t, sub))
        # Ethernet and token-ring statistics by medium
        self.assertIsNotNone(self.sim.get('PR2').tree.get('1.3.6.1.2.1.10.7.5.1.3.1.16'))
        self.assertIsNone(self.sim.get('PR2').tree.get('1.3.6.1.2.1.10.9.1.1.6.1'))
        self.assertIsNotNone(self.sim.get('PR0').tree.get('1.3.6.1.2.1.10.9.1.1.6.1'))

    def test_defaults_fill_in_what_is_already_defined(self):
        from ktwsim import tables
        r = self.sim.add_router({'name': 'F1', 'type': 'K490-002', 'sap_interval': 0})
        r.tree.define(E + (1, 12, 1, 1, 2, 1), 'octets', b'Kept')
        tables.install(r)
        self.assertEqual(r.tree.get(E + (1, 12, 1, 1, 2, 1)).value, b'Kept')

    def test_counters_keep_32_bits(self):
        r = self.sim.add_router({'name': 'C1', 'type': 'K490-002', 'sap_interval': 0, 'tables': {
            'ip_stats': {'ipInReceives': 0x80000000, 'ipForwDatagrams': 0xFFFFFFFF}}})
        self.client.snmp(r, sa.GET, ['1.3.6.1.2.1.4.3.0', '1.3.6.1.2.1.4.6.0', '1.3.6.1.2.1.4.4.0'])
        vbs = self.snmp_reply().varbinds
        self.assertEqual([v[2] for v in vbs], [0x80000000, 0xFFFFFFFF, 2000 + 17 * 2])
        self.assertEqual({v[1] for v in vbs}, {'counter'})


class LogAndUsersTest(TablesCase):
    def user_oid(self, col, name):
        return sa.format_oid(E + (1, 5, 1, 1, col, len(name)) + tuple(name.encode()))

    def set(self, r, bindings):
        self.client.snmp(r, sa.SET, [o for o, _ in bindings], values=[v for _, v in bindings])
        resp = self.snmp_reply()
        return resp.error_status, resp.error_index

    def test_log_count_apart_from_rows_and_the_clear(self):
        r = self.sim.add_router({'name': 'L1', 'type': 'K490-002', 'sap_interval': 0, 'tables': {
            'log': {'count': 3}, 'log_entries': [{'1': 1, '2': 6, '6': 'one'}, {'1': 2, '6': 'two'}]}})
        self.assertEqual(r.tree.get(E + (1, 6, 1, 0)).value, 3)
        self.assertEqual(self.walk(r, E + (1, 6, 3, 1, 1)), [(1,), (2,)])
        self.assertEqual(r.tree.get(E + (1, 6, 3, 1, 6, 2)).value, b'two')
        self.assertEqual(self.set(r, [(sa.format_oid(E + (1, 6, 5, 0)), ('integer', 2))]), (0, 0))
        self.assertEqual(self.walk(r, E + (1, 6, 3, 1)), [])
        self.assertEqual(r.tree.get(E + (1, 6, 1, 0)).value, 0)
        first = self.sim.add_router({'name': 'L2', 'type': 0x01CB, 'sap_interval': 0})
        self.client.snmp(first, sa.GET, [sa.format_oid(E + (1, 6, 1, 0))])
        self.assertEqual(self.snmp_reply().error_status, sa.NO_SUCH_NAME)

    def test_the_clear_empties_the_log_however_the_tables_are_given(self):
        cases = [  # name, the description's "tables" (None: none given)
            ('C1', None),
            ('C2', {'ip_stats': {'ipInReceives': 7}}),
            ('C3', {'log': {'count': 3}}),
        ]
        clear, count = sa.format_oid(E + (1, 6, 5, 0)), E + (1, 6, 1, 0)
        for name, given in cases:
            desc = {'name': name, 'type': 'K490-002', 'sap_interval': 0}
            if given is not None:
                desc['tables'] = given
            r = self.sim.add_router(desc)
            self.assertNotEqual(self.walk(r, E + (1, 6, 3, 1, 1)), [], name)
            self.assertEqual(self.set(r, [(clear, ('integer', 2))]), (0, 0), name)
            self.assertEqual(self.walk(r, E + (1, 6, 3, 1)), [], name)
            self.assertEqual(r.tree.get(count).value, 0, name)
            self.assertEqual(r.tree.get(clear).value, 2, name)

    def test_user_rows_are_created_changed_and_deleted(self):
        r = self.sim.add_router({'name': 'U1', 'type': 'K490-002', 'sap_interval': 0})
        self.assertEqual(r.tree.get(self.user_oid(1, 'JOE')).value, b'JOE')
        self.assertEqual(r.tree.get('%s.3.3.74.79.69' % sa.format_oid(E + (1, 5, 1, 1))).value, 7)
        self.assertEqual(self.walk(r, E + (1, 5, 1, 1, 1)),     # shorter names first
                         [(3, 74, 79, 69), (5,) + tuple(b'ADMIN')])
        row = [(self.user_oid(1, 'ANN'), ('octets', b'ANN')), (self.user_oid(2, 'ANN'), ('octets', b'pw')),
               (self.user_oid(3, 'ANN'), ('integer', 5)), (self.user_oid(4, 'ANN'), ('octets', b'12'))]
        cases = [  # bindings, (error-status, index), ANN's flags afterwards (None: no row)
            (row, (sa.READ_ONLY, 2), None),
            (row[:1], (0, 0), 0),
            (row, (0, 0), 5),
            ([(self.user_oid(1, 'ANN'), ('octets', b'BOB'))], (sa.BAD_VALUE, 1), 5),
            ([(self.user_oid(3, 'ANN'), ('octets', b'x'))], (sa.BAD_VALUE, 1), 5),
            ([(self.user_oid(1, 'ANN'), ('octets', b''))], (0, 0), None),
            ([(self.user_oid(3, 'ANN') + '.9', ('integer', 1))], (sa.NO_SUCH_NAME, 1), None),
        ]
        for bindings, answer, flags in cases:
            self.assertEqual(self.set(r, bindings), answer, bindings)
            obj = r.tree.get(self.user_oid(3, 'ANN'))
            self.assertEqual(obj and obj.value, flags, bindings)
        self.ok('set U1 {"tables": {"user_table": []}}')
        self.assertEqual(self.walk(r, E + (1, 5, 1, 1)), [])


if __name__ == '__main__':
    unittest.main()
