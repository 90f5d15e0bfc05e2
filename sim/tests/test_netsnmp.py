"""The agent against net-snmp's encoder (and, when snmpget is here, its decoder)."""
import os
import re
import select
import shutil
import socket
import subprocess
import threading
import unittest

from helpers import FIXTURES, SimTestCase
from ktwsim import ipx, snmp_agent as sa


def dump_bytes(path):
    """The bytes of the 'Sending' dump of snmpget -d."""
    out = bytearray()
    with open(path) as f:
        for line in f:
            m = re.match(r'^[0-9]{4}: ((?:[0-9A-F]{2} +)+)', line)
            if m:
                out += bytes.fromhex(m.group(1))
    return bytes(out)


class NetSnmpTest(SimTestCase):
    def test_fixture_request_is_answered(self):
        raw = dump_bytes(os.path.join(FIXTURES, 'snmpget-v1-public.txt'))
        self.assertEqual(len(raw), 57)
        r = self.add(name='NS1', type='K490-002')
        self.client.send(r.station.address(ipx.SOCKET_SNMP), raw)
        req = sa.decode(raw)
        resp = self.snmp_reply()
        self.assertEqual(resp.request_id, req.request_id)
        self.assertEqual((resp.error_status, resp.error_index, resp.community), (0, 0, b'public'))
        self.assertEqual(resp.varbinds, [((1, 3, 6, 1, 2, 1, 1, 1, 0), 'octets', b'K490-002 router NS1'),
                                         ((1, 3, 6, 1, 2, 1, 1, 5, 0), 'octets', b'NS1')])

    @unittest.skipUnless(shutil.which('snmpget'), 'net-snmp is not installed')
    def test_snmpget_through_an_ipx_relay(self):
        """snmpget's UDP datagrams go into IPX to the router and its replies back out."""
        r = self.add(name='NS2')
        udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        udp.bind(('127.0.0.1', 0))
        stop = threading.Event()
        self.client.station.handlers[0x4001] = None

        def relay():
            peer = None
            while not stop.is_set():
                rd, _, _ = select.select([udp] + self.client.station.sockets(), [], [], 0.05)
                for s in rd:
                    if s is udp:
                        data, peer = udp.recvfrom(2048)
                        self.client.send(r.station.address(ipx.SOCKET_SNMP), data)
                    else:
                        raw, _ = s.recvfrom(4096)
                        p = ipx.Packet.parse(raw)
                        if p and p.src.socket == ipx.SOCKET_SNMP and peer:
                            udp.sendto(p.data, peer)

        t = threading.Thread(target=relay, daemon=True)
        t.start()
        try:
            out = subprocess.run(['snmpget', '-v1', '-c', 'public', '-t', '2', '-r', '0', '-On',
                                  '-M', '/nonexistent', 'udp:127.0.0.1:%d' % udp.getsockname()[1],
                                  '1.3.6.1.2.1.1.5.0', '1.3.6.1.2.1.2.2.1.3.1'],
                                 capture_output=True, text=True, timeout=30)
        finally:
            stop.set()
            t.join()
            udp.close()
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertIn('.1.3.6.1.2.1.1.5.0 = STRING: "NS2"', out.stdout)
        self.assertIn('.1.3.6.1.2.1.2.2.1.3.1 = INTEGER: 6', out.stdout)


if __name__ == '__main__':
    unittest.main()
