"""The logger's side of a router: digest, registration objects, traps and the SAP replace fault."""
import unittest

from helpers import SimTestCase
from ktwsim import constants, faults, ipx, password, sap, traps, snmp_agent as sa

ENT = '1.3.6.1.4.1.%d' % constants.get().enterprise
BROADCAST_SAP = ipx.Address(bytes(4), ipx.BROADCAST_NODE, ipx.SOCKET_SAP)


class Md4Test(unittest.TestCase):
    def test_rfc1320_vectors(self):
        for text, digest in [(b'', '31d6cfe0d16ae931b73c59d7e0c089c0'),
                             (b'abc', 'a448017aaf21d8525fc10ae87aa6729d'),
                             (b'message digest', 'd9130a8164549fe818874806e1c7014b'),
                             (b'1234567890' * 8, 'e33b4ddc9c38f2199c3e7b164fcc0536')]:
            self.assertEqual(traps.md4(text).hex(), digest)

    def test_digest_is_of_the_lower_cased_password_and_empty_without_one(self):
        self.assertEqual(traps.password_digest('SeCrEt'), traps.md4(b'secret'))
        self.assertEqual(traps.password_digest(''), b'')


class RegistrationTest(SimTestCase):
    def test_trap_destination_follows_the_sets_and_traps_reach_it(self):
        r = self.add(type='K490-001', users={'root': ''})
        me = self.client.station.address(0x9010)
        self.client.station.handlers[0x9010] = self.client.inbox.append
        cred = password.make_credentials('root', '', 0x1234)
        for oid, kind, value in [(ENT + '.1.6.2.0', 'integer', 8), (ENT + '.4.4.1.0', 'integer', 3),
                                 (ENT + '.4.4.2.0', 'octets', me.pack())]:
            self.client.snmp(r, sa.SET, [oid], community=cred, values=[(kind, value)])
            self.assertEqual(self.snmp_reply().error_status, 0)
        self.assertEqual(r.trap_destination, me)
        self.assertEqual(traps.send_traps(r, {'count': 2}), 2)
        got = self.client.wait(1.0, 2)
        self.assertEqual(len(got), 2)
        self.assertEqual(got[0].src.socket, 0x9010)
        self.assertEqual(sa.decode(got[0].data).pdu_type, sa.TRAP)
        # An empty destination ends it.
        self.client.snmp(r, sa.SET, [ENT + '.4.4.2.0'], community=cred, values=[('octets', b'')])
        self.assertEqual(self.snmp_reply().error_status, 0)
        self.assertIsNone(r.trap_destination)
        with self.assertRaises(ValueError):
            traps.send_traps(r, {})

    def test_a_registered_station_gets_periodic_traps(self):
        r = self.add(type='K490-002', trap_interval=0.05)
        self.client.station.handlers[0x9010] = self.client.inbox.append
        me = self.client.station.address(0x9010)
        cred = password.make_credentials('root', '', 7)
        self.client.snmp(r, sa.SET, [ENT + '.4.4.2.0'], community=cred, values=[('octets', me.pack())])
        self.assertEqual(self.snmp_reply().error_status, 0)
        got = self.client.wait(1.0, 2)
        self.assertEqual(len(got), 2)
        self.assertEqual(sa.decode(got[1].data).pdu_type, sa.TRAP)

    def test_first_generation_takes_the_text_community_and_serves_the_digest(self):
        r = self.add(type=0x01CB, admin_password='Secret')
        self.client.snmp(r, sa.GET, [ENT + '.1.5.3.0'], community=b'~~~~~~')
        resp = self.snmp_reply()
        self.assertEqual(resp.error_status, 0)
        self.assertEqual(resp.varbinds[0][2], traps.md4(b'secret'))

    def test_replace_fault_and_sap_name_shape_the_sap_entry(self):
        r = self.add(name='ONE', sap_name='SAME', type='K490-002')
        r.plan.add(faults.Fault('replace', service='sap', hops=16, socket=0x829E))
        self.client.send(BROADCAST_SAP, sap.query(0x056A), ipx.SOCKET_SAP)
        op, es = sap.parse_response(self.reply().data)
        self.assertEqual((es[0]['name'], es[0]['hops'], es[0]['socket']), ('SAME', 16, 0x829E))


if __name__ == '__main__':
    unittest.main()
