"""Shared pieces of the simulator's tests: a private segment and a client station."""
import os
import time
import socket
import sys
import unittest

sys.path.insert(0, os.path.normpath(os.path.join(os.path.dirname(__file__), '..')))

from ktwsim import ipx, sim, snmp_agent, station  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fixtures')


def free_udp_port():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(('127.0.0.1', 0))
    port = s.getsockname()[1]
    s.close()
    return port


def private_settings():
    """Settings with a segment port of the test's own, so parallel tests do not meet."""
    return station.Settings({'KTW_IPX_SEGMENT_PORT': str(free_udp_port())})


class Client:
    """A console-like station for the tests."""

    def __init__(self, settings, network=None):
        self.station = station.Station(settings, network)
        self.inbox = []
        for sock in range(0x4000, 0x4010):
            self.station.handlers[sock] = self.inbox.append
        self.station.handlers[ipx.SOCKET_SAP] = self.inbox.append
        self.station.handlers[ipx.SOCKET_RIP] = self.inbox.append

    def close(self):
        self.station.close()

    def send(self, dst, data, src_socket=0x4001, ptype=ipx.PT_PEP):
        return self.station.send(dst, src_socket, data, ptype)

    def wait(self, timeout=1.0, count=1):
        """Up to count packets, waiting at most timeout for each."""
        got = []
        while len(got) < count:
            if self.inbox:
                got.append(self.inbox.pop(0))
                continue
            if self.station.recv_blocking(timeout) is None and not self.inbox:
                break
        return got

    def quiet(self, timeout=0.15):
        """True when nothing arrives within timeout."""
        return not self.wait(timeout)

    def snmp(self, r, pdu, oids, community=b'public', request_id=7, values=None, src_socket=0x4001):
        vbs = []
        for i, oid in enumerate(oids):
            kind, value = values[i] if values else ('null', None)
            vbs.append((snmp_agent.parse_oid(oid), kind, value))
        raw = snmp_agent.encode(community, pdu, request_id, 0, 0, vbs)
        self.send(r.station.address(ipx.SOCKET_SNMP), raw, src_socket)
        return raw


class SimTestCase(unittest.TestCase):
    """Runs a simulator on a thread of the test and a client station."""

    def setUp(self):
        self.settings = private_settings()
        self.sim = sim.Simulator(self.settings).start()
        self.client = Client(self.settings)

    def tearDown(self):
        self.client.close()
        self.sim.stop()

    def until(self, condition, timeout=2.0):
        """Waits for the simulator's thread to reach a state; true when it did."""
        end = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > end:
                return False
            time.sleep(0.002)
        return True

    def add(self, **desc):
        desc.setdefault('name', 'R%d' % (len(self.sim.routers) + 1))
        desc.setdefault('sap_interval', 0)
        return self.sim.add_router(desc)

    def reply(self, timeout=1.0):
        got = self.client.wait(timeout)
        self.assertTrue(got, 'no reply')
        return got[0]

    def snmp_reply(self, timeout=1.0):
        p = self.reply(timeout)
        self.assertEqual(p.src.socket, ipx.SOCKET_SNMP)
        resp = snmp_agent.decode(p.data)
        self.assertIsNotNone(resp, 'undecodable reply %s' % p.data.hex())
        return resp
