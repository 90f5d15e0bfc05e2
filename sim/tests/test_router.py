import time
import unittest

from helpers import SimTestCase
from ktwsim import ipx, native, password, rip, sap, snmp_agent as sa

SYS_DESCR = '1.3.6.1.2.1.1.1.0'
SYS_UPTIME = '1.3.6.1.2.1.1.3.0'
BROADCAST_SAP = ipx.Address(bytes(4), ipx.BROADCAST_NODE, ipx.SOCKET_SAP)


class SapRipTest(SimTestCase):
    def test_general_query_for_all_types_answers_every_router(self):
        a = self.add(name='ALPHA', type='K490-002')
        b = self.add(name='BETA', type=0x0751, socket=0x829E, hops=2)
        self.client.send(BROADCAST_SAP, sap.query(), ipx.SOCKET_SAP)
        got = self.client.wait(1.0, 2)
        self.assertEqual(len(got), 2)
        entries = {}
        for p in got:
            self.assertEqual(p.dst.socket, ipx.SOCKET_SAP)
            self.assertEqual(p.src.socket, ipx.SOCKET_SAP)
            op, es = sap.parse_response(p.data)
            self.assertEqual(op, sap.GENERAL_RESPONSE)
            self.assertEqual(len(p.data), 2 + 64)
            entries[es[0]['name']] = es[0]
        self.assertEqual(entries['ALPHA']['type'], 0x056A)
        self.assertEqual(entries['ALPHA']['node'], a.station.node)
        self.assertEqual(entries['ALPHA']['socket'], 0x4001)
        self.assertEqual(entries['ALPHA']['hops'], 1)
        self.assertEqual(entries['BETA'], {'type': 0x0751, 'name': 'BETA', 'net': b.station.network,
                                           'node': b.station.node, 'socket': 0x829E, 'hops': 2})

    def test_queries_for_another_type_are_not_answered(self):
        self.add(type=0x01CB)
        self.client.send(BROADCAST_SAP, sap.query(0x056A), ipx.SOCKET_SAP)
        self.assertTrue(self.client.quiet())

    def test_nearest_query(self):
        r = self.add(type=0x01CD)
        self.client.send(BROADCAST_SAP, sap.query(0x01CD, nearest=True), ipx.SOCKET_SAP)
        op, es = sap.parse_response(self.reply().data)
        self.assertEqual(op, sap.NEAREST_RESPONSE)
        self.assertEqual((es[0]['type'], es[0]['socket']), (0x01CD, 0x4000))
        self.assertEqual(es[0]['name'], r.name)

    def test_periodic_advertisements_are_broadcast(self):
        self.add(name='TICK', sap_interval=0.05)
        got = self.client.wait(1.0, 2)
        self.assertEqual(len(got), 2)
        for p in got:
            self.assertEqual(p.dst.node, ipx.BROADCAST_NODE)
            self.assertEqual(p.dst.net, self.settings.network)
            self.assertEqual(sap.parse_response(p.data)[1][0]['name'], 'TICK')

    def test_rip_answers_routes(self):
        self.add(network='00000002')
        self.add(routes=[{'network': '0000000A', 'hops': 3, 'ticks': 7}])
        self.client.send(ipx.Address(bytes(4), ipx.BROADCAST_NODE, ipx.SOCKET_RIP), rip.request(),
                         ipx.SOCKET_RIP)
        routes = sorted(rip.parse_response(p.data)[0] for p in self.client.wait(1.0, 2))
        self.assertEqual(routes, [(b'\0\0\0\x02', 1, 2), (b'\0\0\0\x0a', 3, 7)])

    def test_rip_request_for_one_network(self):
        r = self.add(routes=[{'network': '0000000A'}, {'network': '0000000B'}])
        self.client.send(r.station.address(ipx.SOCKET_RIP), rip.request(b'\0\0\0\x0b'), ipx.SOCKET_RIP)
        self.assertEqual(rip.parse_response(self.reply().data), [(b'\0\0\0\x0b', 1, 2)])
        self.client.send(r.station.address(ipx.SOCKET_RIP), rip.request(b'\0\0\0\x0c'), ipx.SOCKET_RIP)
        self.assertTrue(self.client.quiet())


class SnmpTest(SimTestCase):
    def test_get_standard_object_over_ipx(self):
        r = self.add(type='K490-002')
        self.client.snmp(r, sa.GET, [SYS_DESCR], request_id=1234)
        resp = self.snmp_reply()
        self.assertEqual(resp.request_id, 1234)
        self.assertEqual(resp.varbinds[0][2], b'K490-002 router R1')

    def test_second_generation_accepts_the_credential_block(self):
        r = self.add(type='K490-001', users={'root': 'tide'})
        for pw, status in (('', 16), ('tide', 0)):
            self.client.snmp(r, sa.GET, [SYS_DESCR], password.make_credentials('root', pw, 4321))
            self.assertEqual(self.snmp_reply().error_status, status)

    def test_first_generation_takes_text_communities_only(self):
        r = self.add(type=0x01CB)
        self.client.snmp(r, sa.GET, [SYS_DESCR], password.make_credentials('root', '', 1))
        self.assertEqual(self.snmp_reply().error_status, 16)

    def test_private_objects_and_uptime(self):
        r = self.add()
        r.tree.define('1.3.6.1.4.1.26490.1.7.1.0', 'integer', 3)
        self.client.snmp(r, sa.GETNEXT, ['1.3.6.1.4.1.26490.1.7.1'])
        self.assertEqual(self.snmp_reply().varbinds, [((1, 3, 6, 1, 4, 1, 26490, 1, 7, 1, 0), 'integer', 3)])
        self.client.snmp(r, sa.GET, [SYS_UPTIME])
        up = self.snmp_reply().varbinds[0]
        self.assertEqual(up[1], 'timeticks')
        self.assertLess(up[2], 1000)

    def test_record_holds_both_directions_in_order(self):
        r = self.add()
        for rid in (5, 6):
            self.client.snmp(r, sa.GET, [SYS_DESCR], request_id=rid)
            self.snmp_reply()
        rec = [(e['dir'], e['pdu'], e['id']) for e in r.record if e['service'] == 'snmp']
        self.assertEqual(rec, [('rx', 'get', 5), ('tx', 'response', 5), ('rx', 'get', 6),
                               ('tx', 'response', 6)])
        self.assertEqual(r.record[0]['oids'], [(1, 3, 6, 1, 2, 1, 1, 1, 0)])
        self.assertEqual(r.record[0]['peer'], self.client.station.address(0x4001))


class FaultTest(SimTestCase):
    def setUp(self):
        super().setUp()
        self.r = self.add()

    def get(self, rid=1, oid=SYS_DESCR, pdu=sa.GET):
        self.client.snmp(self.r, pdu, [oid], request_id=rid)

    def fault(self, **kw):
        self.sim.add_fault(self.r.name, kw)

    def test_silence(self):
        self.fault(kind='silence', service='snmp')
        self.get()
        self.assertTrue(self.client.quiet())
        self.assertEqual(self.r.record[-1]['notes'], ['silence'])

    def test_drop_first_n_then_answer(self):
        self.fault(kind='drop', count=2)
        for rid in (1, 2, 3):
            self.get(rid)
        self.assertEqual(self.snmp_reply().request_id, 3)
        self.assertTrue(self.client.quiet(0.05))
        self.assertEqual([e['id'] for e in self.r.record if e['dir'] == 'rx'], [1, 2, 3])

    def test_skip_lets_requests_through_first(self):
        self.fault(kind='drop', skip=1, count=1)
        self.get(1)
        self.assertEqual(self.snmp_reply().request_id, 1)
        self.get(2)
        self.assertTrue(self.client.quiet())

    def test_delay_and_hold(self):
        self.fault(kind='delay', ms=200, count=1)
        t0 = time.monotonic()
        self.get(1)
        self.assertTrue(self.client.quiet(0.1))
        self.assertEqual(self.snmp_reply(1.0).request_id, 1)
        self.assertGreaterEqual(time.monotonic() - t0, 0.19)
        self.fault(kind='hold', count=1)
        self.get(2)
        self.assertTrue(self.client.quiet(0.1))
        with self.sim.lock:
            self.assertEqual(self.r.release(), 1)
        self.assertEqual(self.snmp_reply().request_id, 2)

    def test_duplicate(self):
        self.fault(kind='duplicate', count=1)
        self.get(8)
        self.assertEqual([sa.decode(p.data).request_id for p in self.client.wait(1.0, 3)], [8, 8])

    def test_wrong_request_id(self):
        self.fault(kind='wrong_request_id', delta=100)
        self.get(8)
        self.assertEqual(self.snmp_reply().request_id, 108)

    def test_truncated_and_malformed_replies(self):
        for kw in ({'kind': 'truncate', 'length': 10}, {'kind': 'truncate'},
                   {'kind': 'malformed'}, {'kind': 'malformed', 'mode': 'length'},
                   {'kind': 'malformed', 'mode': 'garbage'}):
            self.fault(count=1, **kw)
            self.get(1)
            p = self.reply()
            self.assertIsNone(sa.decode(p.data), kw)
            if kw.get('length'):
                self.assertEqual(len(p.data), 10)

    def test_error_status_at_index(self):
        self.fault(kind='error_status', status=5, index=2, pdu='get')
        self.get(3)
        r = self.snmp_reply()
        self.assertEqual((r.error_status, r.error_index, r.request_id), (5, 2, 3))
        self.get(4, pdu=sa.GETNEXT)
        self.assertEqual(self.snmp_reply().error_status, 0)

    def test_repeated_getnext_identifier(self):
        self.fault(kind='repeat_getnext', count=1)
        self.get(1, '1.3.6.1.2.1.1.1.0', sa.GETNEXT)
        self.assertEqual(self.snmp_reply().varbinds[0][0], (1, 3, 6, 1, 2, 1, 1, 1, 0))
        self.get(2, '1.3.6.1.2.1.1.1.0', sa.GETNEXT)
        self.assertEqual(self.snmp_reply().varbinds[0][0], (1, 3, 6, 1, 2, 1, 1, 2, 0))

    def test_restart_without_reply(self):
        time.sleep(0.3)
        self.fault(kind='restart', count=1)
        self.get(1)
        self.assertTrue(self.client.quiet(0.1))
        self.assertEqual(self.r.restarts, 1)
        self.client.snmp(self.r, sa.GET, [SYS_UPTIME])
        self.assertLess(self.snmp_reply().varbinds[0][2], 25)

    def test_faults_are_per_service(self):
        self.fault(kind='silence', service='native')
        self.get(1)
        self.assertEqual(self.snmp_reply().request_id, 1)

    def test_bad_fault_descriptions_are_refused(self):
        for kw in ({'kind': 'explode'}, {'kind': 'drop', 'service': 'ftp'},
                   {'kind': 'delay', 'seconds': 3}, {'kind': 'silence', 'count': 2},
                   {'kind': 'drop', 'count': 0}, {}):
            with self.assertRaises(ValueError):
                self.fault(**kw)


class BadInputTest(SimTestCase):
    def test_garbage_on_every_socket_is_survived(self):
        import random
        rnd = random.Random(5)
        r = self.add()
        for sock in (ipx.SOCKET_SAP, ipx.SOCKET_RIP, ipx.SOCKET_SNMP, ipx.SOCKET_NATIVE, ipx.SOCKET_FILE):
            for n in (0, 1, 2, 3, 4, 11, 12, 13, 40, 200, 546):
                data = bytes(rnd.randrange(256) for _ in range(n))
                for ptype in (4, 5):
                    self.client.send(r.station.address(sock), data, 0x4003, ptype)
        good = sa.encode(b'public', sa.GET, 1, 0, 0, [((1, 3, 6, 1, 2, 1, 1, 5, 0), 'null', None)])
        for cut in range(len(good)):
            self.client.send(r.station.address(ipx.SOCKET_SNMP), good[:cut], 0x4003)
        self.client.snmp(r, sa.GET, [SYS_DESCR], request_id=99)
        deadline = time.monotonic() + 2
        while time.monotonic() < deadline:
            p = self.reply()
            if p.src.socket == ipx.SOCKET_SNMP and p.dst.socket == 0x4001:
                break
        self.assertEqual(sa.decode(p.data).request_id, 99)
        self.assertEqual(self.sim.errors, [])


class NativeTest(SimTestCase):
    def test_dispatch_by_request_code(self):
        r = self.add(type=0x01CB, socket=0x829D)
        r.native.handlers[0x12] = lambda router, data: b'\x12' + data[1:] + router.name.encode()
        self.client.send(r.station.address(ipx.SOCKET_NATIVE), b'\x12ab')
        p = self.reply()
        self.assertEqual(p.data, b'\x12abR1')
        self.assertEqual(p.src.socket, ipx.SOCKET_NATIVE)
        self.client.send(r.station.address(ipx.SOCKET_NATIVE), b'\x77')
        self.assertTrue(self.client.quiet())

    def test_registered_handlers_reach_every_new_router(self):
        native.HANDLERS[0xF0] = lambda router, data: b'ok'
        try:
            r = self.add()
            self.client.send(r.station.address(ipx.SOCKET_NATIVE), b'\xf0')
            self.assertEqual(self.reply().data, b'ok')
        finally:
            del native.HANDLERS[0xF0]


if __name__ == '__main__':
    unittest.main()
