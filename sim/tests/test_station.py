import os
import shutil
import subprocess
import tempfile
import unittest

from helpers import private_settings
from ktwsim import ipx, station


class StationTest(unittest.TestCase):
    def setUp(self):
        self.settings = private_settings()
        self.stations = []

    def tearDown(self):
        for s in self.stations:
            s.close()

    def make(self, **kw):
        s = station.Station(self.settings, **kw)
        self.stations.append(s)
        s.got = []
        s.handlers[0x5000] = s.got.append
        return s

    def test_node_is_port_and_address(self):
        s = self.make()
        self.assertEqual(s.node[:2], s.port.to_bytes(2, 'big'))
        self.assertEqual(s.node[2:], bytes([127, 0, 0, 1]))
        self.assertEqual(station.node_of('10.0.0.1', 213), bytes([0, 0, 10, 0, 0, 1]))
        self.assertEqual(station.udp_of(bytes([0, 0, 10, 0, 0, 1])), ('10.0.0.1', 213))

    def test_unicast_reaches_one_station_with_a_standard_header(self):
        a, b, c = self.make(), self.make(), self.make()
        a.send(b.address(0x5000), 0x4444, b'hello')
        p = b.recv_blocking(1.0)
        self.assertIsNotNone(p)
        self.assertEqual(p.data, b'hello')
        self.assertEqual(p.checksum, 0xFFFF)
        self.assertEqual(p.ptype, 4)
        self.assertEqual(p.src, a.address(0x4444))
        self.assertIsNone(c.recv_blocking(0.1))

    def test_broadcast_reaches_every_other_station(self):
        a, b, c = self.make(), self.make(), self.make()
        a.send(ipx.Address(bytes(4), ipx.BROADCAST_NODE, 0x5000), 0x4444, b'all')
        for s in (b, c):
            p = s.recv_blocking(1.0)
            self.assertIsNotNone(p)
            self.assertEqual(p.data, b'all')
        self.assertIsNone(a.recv_blocking(0.1))

    def test_bad_packets_are_ignored(self):
        a = self.make()
        other = ipx.Address(bytes(4), b'\x01' * 6, 1)
        good = ipx.Packet(a.address(0x5000), other, b'x').pack()
        self.assertIsNotNone(a.deliver(good))
        a.got.clear()
        bad_length = good[:2] + (len(good) + 1).to_bytes(2, 'big') + good[4:]
        cases = [b'', good[:29], bad_length, good[:2] + (29).to_bytes(2, 'big') + good[4:],
                 good + b'zz',                                   # length field short of the datagram
                 b'\x12\x34' + good[2:],                          # checksum other than FFFF
                 ipx.Packet(ipx.Address(b'\0\0\0\x09', a.node, 0x5000), other, b'x').pack(),
                 ipx.Packet(ipx.Address(bytes(4), b'\x02' * 6, 0x5000), other, b'x').pack(),
                 ipx.Packet(a.address(0x5000), a.address(0x5000), b'x').pack(),
                 ipx.Packet(a.address(0x5000), other, bytes(547)).pack()]
        for raw in cases:
            self.assertIsNone(a.deliver(raw), raw[:40].hex())
        self.assertEqual(a.got, [])

    def test_segment_port_0_means_no_broadcast_socket(self):
        s = station.Station(station.Settings({'KTW_IPX_SEGMENT_PORT': '0'}))
        self.stations.append(s)
        self.assertEqual(s.sockets(), [s.unicast])
        self.assertIsNotNone(s.send(ipx.Address(bytes(4), ipx.BROADCAST_NODE, 1), 1, b'x'))

    def test_a_packet_over_576_bytes_is_not_sent(self):
        a, b = self.make(), self.make()
        self.assertIsNone(a.send(b.address(0x5000), 1, bytes(547)))
        self.assertIsNotNone(a.send(b.address(0x5000), 1, bytes(546)))

    @unittest.skipUnless(shutil.which('tshark'), 'tshark is not installed')
    def test_capture_dissects_as_ipx(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, 'c.pcap')
            cap = ipx.Capture(path)
            a, b = self.make(capture=cap), self.make()
            a.send(b.address(0x452), 0x452, bytes.fromhex('0001FFFF'))
            cap.close()
            out = subprocess.run(['tshark', '-r', path, '-T', 'fields', '-e', 'ipx.dst.socket',
                                  '-e', 'ipx.checksum', '-e', 'ipx.len'],
                                 capture_output=True, text=True, timeout=60)
            self.assertEqual(out.returncode, 0, out.stderr)
            self.assertEqual(out.stdout.split(), ['0x0452', '0xffff', '34'])
