"""Profiles, the mode machine and the native requests of a router's own state."""
import unittest

from helpers import SimTestCase
from ktwsim import control, ipx, profiles, sap, snmp_agent as sa

E = profiles.E


class ModesTest(SimTestCase):
    def native(self, r, data, timeout=1.0):
        self.client.send(r.station.address(ipx.SOCKET_NATIVE), bytes(data))
        got = self.client.wait(timeout)
        return got[0].data if got else None

    def test_block_and_objects_tell_the_same_facts(self):
        r = self.add(type='K490-002', name='SAME')
        block = self.native(r, [16])
        self.assertEqual(len(block), 528)
        self.assertEqual(block[1:1 + block[0]], b'SAME')
        image = r.tree.get(E(1, 7, 1, 0)).value
        self.assertEqual(block[46:50], bytes([image[0], image[1], image[3], image[4]]))
        self.assertEqual(int.from_bytes(block[60:64], 'big'), r.tree.get(E(1, 8, 1, 0)).value)
        # the view never ends inside the maker's subtree
        self.assertIsNotNone(r.tree.next(E(99, 99)))

    def test_a_mode_change_answers_goes_silent_and_advertises_its_socket(self):
        r = self.add(type='K490-012', state={'restart_silence': 0.5})
        self.assertEqual(self.native(r, [36]), bytes([5]))
        self.assertEqual(self.native(r, [28]), b'\x00')
        self.assertIsNone(self.native(r, [36], 0.15))  # silent while it restarts
        got = self.client.wait(1.0)
        self.assertTrue(got)
        self.assertEqual(sap.parse_response(got[0].data)[1][0]['socket'], 0x829D)
        self.assertEqual(self.native(r, [36]), bytes([1]))
        self.assertEqual(r.restarts, 1)

    def test_refusals_and_string_lists(self):
        r = self.add(type=0x01CB, state={'refuse': [19]})
        self.assertEqual(self.native(r, [19]), b'\x01')
        self.assertEqual(r.restarts, 0)
        self.assertEqual(self.native(r, [21, 2, 0x61, 0x62, 0]), b'\x00')
        self.assertEqual(self.native(r, [20, 3, 0, 0]), bytes([20, 3, 0, 0, 2, 0x61, 0x62, 0, 0]))

    def test_binding_faults_and_values_in_the_record(self):
        r = self.add(type='K490-002')
        self.sim.add_fault(r.name, {'kind': 'rename', 'service': 'snmp'})
        self.client.snmp(r, sa.GET, ['.'.join(map(str, E(1, 7, 3, 0)))])
        self.assertEqual(self.snmp_reply().varbinds[0][0], E(1, 7, 3, 1))
        r.plan.clear()
        self.sim.add_fault(r.name, {'kind': 'fewer_bindings', 'service': 'snmp'})
        self.client.snmp(r, sa.GET, ['.'.join(map(str, E(1, 7, 3, 0))), '.'.join(map(str, E(1, 7, 4, 0)))])
        self.assertEqual(len(self.snmp_reply().varbinds), 1)
        self.client.snmp(r, sa.SET, ['.'.join(map(str, E(1, 9, 2, 0)))], values=[('integer', 60)])
        self.snmp_reply()
        lines = control.Control(self.sim).handle('record %s snmp' % r.name)
        self.assertIn('vals=integer:60', lines[-2])


if __name__ == '__main__':
    unittest.main()
