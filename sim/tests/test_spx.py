import unittest

from helpers import SimTestCase
from ktwsim import ipx, spx

CLIENT_ID = 0x1234


class Echo(spx.Service):
    """Answers every message with its data reversed; 'bye' makes the router close."""

    def __init__(self):
        self.closes = []

    def on_message(self, conn, data, dt, cc):
        if data == b'bye':
            conn.close()
        else:
            conn.send(data[::-1])

    def on_close(self, conn, graceful):
        self.closes.append(graceful)


class SpxTest(SimTestCase):
    def setUp(self):
        super().setUp()
        self.r = self.add()
        self.service = Echo()
        self.r.spx.service = self.service
        self.r.spx.retransmit = 0.1
        self.r.spx.max_retries = 2

    def send(self, cc, dt=0, seq=0, ack=0, alloc=3, data=b'', dst=None):
        part = spx.header(cc, dt, CLIENT_ID, self.remote_id if dst is None else dst, seq, ack, alloc)
        self.client.send(self.r.station.address(ipx.SOCKET_FILE), part + data, 0x4002, ipx.PT_SPX)

    def packets(self, count=1, timeout=1.0):
        out = []
        for p in self.client.wait(timeout, count):
            self.assertEqual(p.ptype, ipx.PT_SPX)
            out.append((spx.parse_header(p.data), p.data[spx.HEADER_SIZE:]))
        return out

    def connect(self, alloc=3):
        self.remote_id = spx.UNKNOWN_ID
        self.send(spx.CC_SYSTEM | spx.CC_ACK, alloc=alloc)
        (h, data), = self.packets()
        self.assertEqual(h['cc'] & spx.CC_SYSTEM, spx.CC_SYSTEM)
        self.assertEqual((h['dst'], h['seq'], h['ack']), (CLIENT_ID, 0, 0))
        self.assertGreaterEqual(h['alloc'], 1)
        self.remote_id = h['src']
        return h

    def test_connect_exchange_and_acknowledge(self):
        self.connect()
        self.send(spx.CC_ACK | spx.CC_EOM, seq=0, data=b'abc')
        got = self.packets(2)
        ack = [h for h, d in got if h['cc'] & spx.CC_SYSTEM][0]
        self.assertEqual(ack['ack'], 1)
        reply = [(h, d) for h, d in got if not h['cc'] & spx.CC_SYSTEM][0]
        self.assertEqual(reply[1], b'cba')
        self.assertEqual((reply[0]['seq'], reply[0]['src'], reply[0]['dst']), (0, self.remote_id, CLIENT_ID))
        # acknowledging the reply stops its repetition
        self.send(spx.CC_SYSTEM, seq=1, ack=1, alloc=4)
        self.assertTrue(self.client.quiet(0.3))

    def test_unacknowledged_messages_are_sent_again_then_given_up(self):
        self.connect()
        self.send(spx.CC_ACK, seq=0, data=b'xy')
        got = self.packets(6, 0.5)
        replies = [h['seq'] for h, d in got if d == b'yx']
        self.assertEqual(len(replies), 3)
        self.assertEqual(set(replies), {0})
        self.assertTrue(self.client.quiet(0.3))
        self.assertTrue(self.until(lambda: self.r.spx.connections == {}))
        self.assertEqual(self.service.closes, [False])

    def test_out_of_order_and_repeated_messages(self):
        self.connect()
        conn = list(self.r.spx.connections.values())[0]
        self.send(spx.CC_ACK, seq=1, alloc=0, data=b'2')
        self.send(spx.CC_ACK, seq=0, alloc=0, data=b'1')
        self.send(spx.CC_ACK, seq=0, alloc=0, data=b'1')
        self.packets(3, 0.3)
        self.assertEqual(conn.received, [(0, b'1'), (0, b'2')])
        self.assertEqual(conn.expected, 2)

    def test_allocation_holds_back_messages(self):
        self.connect(alloc=0xFFFF)  # no room at the client
        self.send(spx.CC_ACK, seq=0, ack=0, alloc=0xFFFF, data=b'ab')
        got = self.packets(3, 0.3)
        self.assertFalse([d for h, d in got if d])
        self.send(spx.CC_SYSTEM, seq=1, ack=0, alloc=0)  # room for one
        got = self.packets(1)
        self.assertEqual(got[0][1], b'ba')

    def test_closed_window_is_probed_not_given_up(self):
        self.r.spx.window_probe = 0.05
        self.connect(alloc=0xFFFF)
        self.send(spx.CC_ACK, seq=0, ack=0, alloc=0xFFFF, data=b'ab')
        got = self.packets(8, 0.3)
        probes = [h for h, d in got if h['cc'] == spx.CC_SYSTEM | spx.CC_ACK]
        self.assertGreaterEqual(len(probes), 3)
        self.assertEqual(len(self.r.spx.connections), 1)
        self.send(spx.CC_SYSTEM, seq=1, ack=0, alloc=0)
        self.assertIn(b'ba', [d for h, d in self.packets(3, 0.3)])

    def test_silent_peer_is_given_up(self):
        self.r.spx.window_probe = 0.05
        self.r.spx.silence_limit = 0.2
        self.connect(alloc=0xFFFF)
        self.send(spx.CC_ACK, seq=0, ack=0, alloc=0xFFFF, data=b'ab')
        self.packets(20, 0.4)
        self.assertTrue(self.until(lambda: self.r.spx.connections == {}))
        self.assertEqual(self.service.closes, [False])

    def test_client_terminates(self):
        self.connect()
        self.send(spx.CC_ACK, dt=spx.DT_END, seq=0)
        (h, _), = self.packets()
        self.assertEqual((h['cc'] & spx.CC_SYSTEM, h['ack']), (spx.CC_SYSTEM, 1))
        # The router acknowledges first and then forgets the connection, on its own thread.
        self.assertTrue(self.until(lambda: self.r.spx.connections == {}))
        self.assertEqual(self.service.closes, [True])

    def test_terminate_for_an_unknown_connection_is_acknowledged(self):
        self.remote_id = 0x5555
        self.send(spx.CC_ACK, dt=spx.DT_END, seq=4)
        (h, _), = self.packets()
        self.assertEqual((h['cc'] & spx.CC_SYSTEM, h['ack'], h['dst']), (spx.CC_SYSTEM, 5, CLIENT_ID))

    def test_router_terminates(self):
        self.connect()
        self.send(spx.CC_ACK, seq=0, data=b'bye')
        got = self.packets(2)
        end = [h for h, d in got if h['dt'] == spx.DT_END]
        self.assertEqual(len(end), 1)
        self.send(spx.CC_SYSTEM, seq=1, ack=end[0]['seq'] + 1, alloc=5)
        self.assertTrue(self.client.quiet(0.2))
        self.assertEqual(self.service.closes, [True])

    def test_watchdog_probe_is_answered(self):
        self.connect()
        self.send(spx.CC_SYSTEM | spx.CC_ACK)
        (h, _), = self.packets()
        self.assertEqual(h['cc'] & spx.CC_SYSTEM, spx.CC_SYSTEM)

    def test_repeated_connect_request_is_answered_with_the_same_connection(self):
        first = self.connect()
        second = self.connect()
        self.assertEqual(first['src'], second['src'])
        self.assertEqual(len(self.r.spx.connections), 1)

    def test_restart_drops_connections_and_faults_refuse_connects(self):
        self.connect()
        with self.sim.lock:
            self.r.restart()
        self.assertTrue(self.until(lambda: self.r.spx.connections == {}))
        self.send(spx.CC_ACK, seq=0, data=b'zz')
        self.assertTrue(self.client.quiet())
        self.sim.add_fault(self.r.name, {'kind': 'silence', 'service': 'spx', 'pdu': 'connect'})
        self.remote_id = spx.UNKNOWN_ID
        self.send(spx.CC_SYSTEM | spx.CC_ACK)
        self.assertTrue(self.client.quiet())

    def test_messages_for_unknown_connections_and_short_packets_are_ignored(self):
        self.send(spx.CC_ACK, dst=0x7777, data=b'x')
        self.client.send(self.r.station.address(ipx.SOCKET_FILE), b'\x80\x00', 0x4002, ipx.PT_SPX)
        self.assertTrue(self.client.quiet())


if __name__ == '__main__':
    unittest.main()
