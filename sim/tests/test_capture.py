import os
import shutil
import subprocess
import tempfile
import unittest

from helpers import Client, private_settings
from spxclient import SpxClient
from ktwsim import ipx, sap, sim, snmp_agent as sa, spx


@unittest.skipUnless(shutil.which('tshark'), 'tshark is not installed')
class CaptureTest(unittest.TestCase):
    def tshark(self, path, *args):
        out = subprocess.run(['tshark', '-r', path] + list(args), capture_output=True, text=True,
                             timeout=60)
        self.assertEqual(out.returncode, 0, out.stderr)
        return out.stdout

    def test_router_traffic_dissects(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, 'sim.pcap')
            settings = private_settings()
            s = sim.Simulator(settings, capture=path).start()
            client = Client(settings)
            try:
                r = s.add_router({'name': 'CAP', 'sap_interval': 0})
                client.send(ipx.Address(bytes(4), ipx.BROADCAST_NODE, ipx.SOCKET_SAP), sap.query(),
                            ipx.SOCKET_SAP)
                self.assertTrue(client.wait())
                # a client socket above the well-known ones, so that tshark picks SNMP by 0x900F
                client.station.handlers[0xA001] = client.inbox.append
                client.snmp(r, sa.GETNEXT, ['1.3.6.1.2.1.1'], src_socket=0xA001)
                self.assertTrue(client.wait())
                client.send(r.station.address(ipx.SOCKET_FILE),
                            spx.header(0xC0, 0, 0x99, 0xFFFF, 0, 0, 3), 0x4002, ipx.PT_SPX)
                self.assertTrue(client.wait())
            finally:
                client.close()
                s.stop()
            self.assertEqual(self.tshark(path, '-Y', '_ws.malformed'), '')
            self.assertEqual(self.tshark(path, '-Y', 'ipxsap', '-T', 'fields', '-e',
                                         'ipxsap.server.name').split(), ['CAP'])
            self.assertEqual(self.tshark(path, '-Y', 'snmp', '-T', 'fields', '-e', 'snmp.name').split(),
                             ['1.3.6.1.2.1.1', '1.3.6.1.2.1.1.1.0'])
            self.assertEqual(self.tshark(path, '-Y', 'spx', '-T', 'fields', '-e', 'spx.src').split(),
                             ['153', '16384'])

    def test_download_traffic_dissects(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, 'sim.pcap')
            settings = private_settings()
            s = sim.Simulator(settings, capture=path).start()
            client = Client(settings)
            try:
                r = s.add_router({'name': 'DL', 'sap_interval': 0, 'state': {'mode': 8}})
                # socket 0x4001 would dissect as the NetWare message socket
                client.station.handlers[0xA002] = client.inbox.append
                client.send(r.station.address(ipx.SOCKET_NATIVE), b'\x81', 0xA002)
                self.assertEqual(client.wait()[0].data, b'\x00')
                for socket, message in ((0x829E, b'B' * 534), (0x829D, bytes(8))):
                    c = SpxClient(client, r.station.address(socket))
                    self.assertTrue(c.connect() and c.send(message) and c.terminate())
            finally:
                client.close()
                s.stop()
            self.assertEqual(self.tshark(path, '-Y', '_ws.malformed'), '')
            native = self.tshark(path, '-Y', 'ipx.packet_type == 4 && ipx.socket == 0x829d',
                                 '-T', 'fields', '-e', 'ipx.dst.socket', '-e', 'data.data').split()
            self.assertEqual(native, ['0x829d', '81', '0xa002', '00'])
            # connect, message, terminate and an acknowledgement of each, on both sockets
            streams = self.tshark(path, '-Y', 'spx && ipx.src.socket == 0x4005', '-T', 'fields',
                                  '-e', 'ipx.dst.socket', '-e', 'spx.type').split()
            self.assertEqual(streams, ['0x829e', '0x00', '0x829e', '0x00', '0x829e', '0xfe',
                                       '0x829d', '0x00', '0x829d', '0x00', '0x829d', '0xfe'])


if __name__ == '__main__':
    unittest.main()
