import unittest

from helpers import SimTestCase
from ktwsim import control, ipx, rip, sap

BROADCAST_SAP = ipx.Address(bytes(4), ipx.BROADCAST_NODE, ipx.SOCKET_SAP)


class DiscoveryTest(SimTestCase):
    def setUp(self):
        super().setUp()
        self.ctl = control.Control(self.sim)

    def ok(self, line):
        out = self.ctl.handle(line)
        self.assertTrue(out and out[0].startswith('ok'), out)
        return out

    def test_down_advertises_hop_16_then_stays_silent_until_up(self):
        self.add(name='GOING', sap_interval=0.05)
        self.client.wait(1.0, 1)
        self.ok('down GOING')
        hops = [sap.parse_response(p.data)[1][0]['hops'] for p in self.client.wait(0.3, 5)]
        self.assertEqual(hops[-1:], [16])
        self.client.send(BROADCAST_SAP, sap.query(), ipx.SOCKET_SAP)
        self.assertTrue(self.client.quiet(0.3))
        self.ok('up GOING')
        p = self.reply()
        self.assertEqual(sap.parse_response(p.data)[1][0]['hops'], 1)

    def test_advertise_routes_marks_gone_networks(self):
        self.add(name='RT', routes=[{'network': '0000000A', 'hops': 1, 'ticks': 2}])
        self.assertEqual(self.ok('advertise-routes RT 0000000B'), ['ok 2'])
        p = self.reply()
        self.assertEqual(p.dst.node, ipx.BROADCAST_NODE)
        self.assertEqual(sorted(rip.parse_response(p.data)),
                         [(b'\0\0\0\x0a', 1, 2), (b'\0\0\0\x0b', 16, 0)])


if __name__ == '__main__':
    unittest.main()
