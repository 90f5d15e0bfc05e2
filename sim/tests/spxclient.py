"""The connecting side of SPX for the tests: connect, one message at a time, terminate."""
import itertools
import time

from ktwsim import ipx, spx

_ids = itertools.count(0x2101)


def _after(ack, seq):
    """The acknowledge number ack covers the message of sequence number seq."""
    return 0 < ((ack - seq) & 0xFFFF) < 0x8000


class SpxClient:
    """Speaks to one router socket from a socket of the test's client station of its own."""

    def __init__(self, client, dst, local_socket=0x4005, tries=3, wait=0.3):
        self.station = client.station
        self.dst, self.local = dst, local_socket
        self.tries, self.wait = tries, wait
        self.id = next(_ids)
        self.remote_id = spx.UNKNOWN_ID
        self.seq = 0
        self.inbox = []
        self.station.handlers[local_socket] = self.inbox.append

    def _send(self, cc, dt=0, data=b'', seq=None):
        part = spx.header(cc, dt, self.id, self.remote_id, self.seq if seq is None else seq, 0, 3)
        self.station.send(self.dst, self.local, part + bytes(data), ipx.PT_SPX)

    def _answer(self, test, timeout):
        """The header of the first packet that passes test, or None after timeout."""
        end = time.monotonic() + timeout
        while True:
            while self.inbox:
                h = spx.parse_header(self.inbox.pop(0).data)
                if h and h['dst'] == self.id and test(h):
                    return h
            left = end - time.monotonic()
            if left <= 0:
                return None
            self.station.recv_blocking(left)

    def connect(self):
        """True when the router accepted the connection."""
        for _ in range(self.tries):
            self._send(spx.CC_SYSTEM | spx.CC_ACK)
            h = self._answer(lambda h: h['cc'] & spx.CC_SYSTEM, self.wait)
            if h:
                self.remote_id = h['src']
                return True
        return False

    def send(self, data, dt=0):
        """One message; true when the router acknowledged it."""
        seq = self.seq
        for _ in range(self.tries):
            self._send(spx.CC_ACK | spx.CC_EOM, dt, data, seq)
            if self._answer(lambda h: _after(h['ack'], seq), self.wait):
                self.seq = (seq + 1) & 0xFFFF
                return True
        return False

    def terminate(self):
        """True when the router acknowledged the terminate (a graceful end)."""
        return self.send(b'', spx.DT_END)

    def send_unchecked(self, data):
        """A message with the next sequence number, not waited for (after the end, say)."""
        self._send(spx.CC_ACK | spx.CC_EOM, 0, data)
