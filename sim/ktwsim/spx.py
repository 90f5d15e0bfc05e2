"""SPX connections accepted by a router (sequence, acknowledge and allocation numbers)."""
import collections
import struct

from . import ipx

HEADER = struct.Struct('>BBHHHHH')
HEADER_SIZE = HEADER.size  # 12
MAX_DATA = ipx.MAX_PACKET - ipx.HEADER_SIZE - HEADER_SIZE  # 534

CC_SYSTEM, CC_ACK, CC_ATTENTION, CC_EOM = 0x80, 0x40, 0x20, 0x10
DT_END, DT_END_ACK = 0xFE, 0xFF
UNKNOWN_ID = 0xFFFF


def parse_header(data):
    if len(data) < HEADER_SIZE:
        return None
    cc, dt, src, dst, seq, ack, alloc = HEADER.unpack(data[:HEADER_SIZE])
    return {'cc': cc, 'dt': dt, 'src': src, 'dst': dst, 'seq': seq, 'ack': ack, 'alloc': alloc}


def header(cc, dt, src, dst, seq, ack, alloc):
    return HEADER.pack(cc, dt, src, dst, seq & 0xFFFF, ack & 0xFFFF, alloc & 0xFFFF)


def _ahead(a, b):
    """Signed 16-bit distance a - b."""
    d = (a - b) & 0xFFFF
    return d - 0x10000 if d >= 0x8000 else d


class Recent(collections.OrderedDict):
    """A mapping that keeps only its newest entries."""
    LIMIT = 16

    def __setitem__(self, key, value):
        super().__setitem__(key, value)
        while len(self) > self.LIMIT:
            self.popitem(last=False)


class Connection:
    def __init__(self, listener, local_id, remote_id, remote):
        self.listener = listener
        self.local_id, self.remote_id, self.remote = local_id, remote_id, remote
        self.send_seq = 0          # next sequence number of ours
        self.expected = 0          # next sequence number of theirs
        self.remote_ack = 0        # their acknowledge number: what they expect next
        self.remote_alloc = 0      # the last sequence number they can take
        self.unacked = {}          # seq -> data part (SPX header and data)
        self.early = {}            # seq -> (header, data) of packets ahead of expected
        self.retries = 0
        self.timer = None
        self.last_heard = listener.timers.clock()
        self.state = 'open'        # open, closing, closed
        self.service_state = {}    # for the service that runs on the connection
        self.received = []         # messages delivered, for tests: (datastream type, data)

    @property
    def window(self):
        return self.listener.window

    def _alloc(self):
        return self.expected + self.window - 1

    def _send_raw(self, part):
        self.listener.station.send(self.remote, self.listener.socket, part, ipx.PT_SPX)

    def send_ack(self):
        self._send_raw(header(CC_SYSTEM, 0, self.local_id, self.remote_id, self.send_seq,
                              self.expected, self._alloc()))

    def send(self, data, dt=0, eom=True):
        """Queues one message; it goes out when the peer's allocation allows."""
        if self.state == 'closed':
            return False
        if len(data) > MAX_DATA:
            raise ValueError('SPX message over %d bytes' % MAX_DATA)
        seq = self.send_seq
        self.send_seq = (self.send_seq + 1) & 0xFFFF
        cc = CC_ACK | (CC_EOM if eom else 0)
        self.unacked[seq] = (cc, dt, bytes(data))
        self._transmit()
        return True

    def close(self):
        """Ends the connection: a terminate message, and closed when acknowledged."""
        if self.state == 'open':
            self.send(b'', DT_END)
            self.state = 'closing'

    def abort(self):
        self._closed(False)

    def _part(self, seq):
        cc, dt, data = self.unacked[seq]
        return header(cc, dt, self.local_id, self.remote_id, seq, self.expected,
                      self._alloc()) + data

    def _transmit(self):
        for seq in sorted(self.unacked, key=lambda s: _ahead(s, self.remote_ack)):
            if _ahead(seq, self.remote_alloc) > 0:
                break
            self._send_raw(self._part(seq))
        self._arm()

    def _arm(self):
        if self.timer:
            self.timer.cancel()
            self.timer = None
        if self.unacked and self.state != 'closed':
            wait = min(self.listener.retransmit * (2 ** self.retries), 4.0)
            self.timer = self.listener.timers.after(wait, self._timeout)

    def _sendable(self):
        return [s for s in self.unacked if _ahead(s, self.remote_alloc) <= 0]

    def _timeout(self):
        self.timer = None
        if not self.unacked or self.state == 'closed':
            return
        if self.listener.timers.clock() - self.last_heard > self.listener.silence_limit:
            self._closed(False)
            return
        if not self._sendable():
            # the peer's window is closed: ask for its allocation instead of counting a retry
            self._send_raw(header(CC_SYSTEM | CC_ACK, 0, self.local_id, self.remote_id,
                                  self.send_seq, self.expected, self._alloc()))
            self.timer = self.listener.timers.after(self.listener.window_probe, self._timeout)
            return
        self.retries += 1
        if self.retries > self.listener.max_retries:
            self._closed(False)
            return
        self._transmit()

    def _take_ack(self, h):
        moved = _ahead(h['ack'], self.remote_ack) > 0
        if moved or _ahead(h['alloc'], self.remote_alloc) > 0:
            self.remote_ack = h['ack']
            self.remote_alloc = h['alloc']
        for seq in list(self.unacked):
            if _ahead(seq, self.remote_ack) < 0:
                cc, dt, _ = self.unacked.pop(seq)
                if dt == DT_END and self.state == 'closing':
                    self._closed(True)
                    return
        if moved:
            self.retries = 0
        if self.unacked:
            self._transmit()
        elif self.timer:
            self.timer.cancel()
            self.timer = None

    def _closed(self, graceful):
        if self.state == 'closed':
            return
        self.state = 'closed'
        if self.timer:
            self.timer.cancel()
            self.timer = None
        self.unacked.clear()
        self.listener._forget(self, graceful)

    def handle(self, h, data):
        self.last_heard = self.listener.timers.clock()
        self._take_ack(h)
        if self.state == 'closed':
            return
        if h['cc'] & CC_SYSTEM:
            if h['cc'] & CC_ACK:
                self.send_ack()
            return
        if self.listener.drop_data():
            return  # no acknowledgement: the peer sends again
        d = _ahead(h['seq'], self.expected)
        if d < 0:
            self.send_ack()   # a repeat: acknowledge again
            return
        if d > 0:
            if _ahead(h['seq'], self._alloc()) <= 0:
                self.early[h['seq']] = (h, data)
            self.send_ack()
            return
        self._deliver(h, data)
        while self.expected in self.early and self.state != 'closed':
            eh, edata = self.early.pop(self.expected)
            self._deliver(eh, edata)
        if self.state != 'closed':
            self.send_ack()

    def _deliver(self, h, data):
        self.expected = (self.expected + 1) & 0xFFFF
        if h['dt'] == DT_END:
            if not self.listener.service.on_terminate(self):
                # answered by an abort: no acknowledgement now or for any repeat
                self.listener.muted[(self.remote, self.remote_id)] = True
                self._closed(False)
                return
            self.send_ack()
            self._closed(True)
            return
        if h['dt'] == DT_END_ACK:
            self._closed(True)
            return
        self.received.append((h['dt'], data))
        self.listener.service.on_message(self, data, h['dt'], h['cc'])


class Service:
    """What runs on a listener's connections; the file service derives from it."""

    def accept(self, pkt, h):
        """False refuses a new connection: its request is not answered."""
        return True

    def on_connect(self, conn):
        pass

    def on_terminate(self, conn):
        """False answers the peer's terminate with an abort instead of an acknowledgement."""
        return True

    def on_late(self, conn, h, data):
        """A message for a connection that the peer had ended with a terminate."""
        pass

    def on_message(self, conn, data, dt, cc):
        pass

    def on_close(self, conn, graceful):
        pass


class Listener:
    """Accepts SPX connections on one IPX socket of a station."""

    def __init__(self, station, socket, timers, service=None, faults=None,
                 window=8, retransmit=0.5, max_retries=10, first_id=0x4000,
                 window_probe=4.0, silence_limit=30.0):
        self.station, self.socket, self.timers = station, socket, timers
        self.service = service or Service()
        self.faults = faults     # fn(kind) -> Applied, or None
        self.window, self.retransmit, self.max_retries = window, retransmit, max_retries
        self.window_probe, self.silence_limit = window_probe, silence_limit
        self.connections = {}
        self._next_id = first_id
        self.closed = []         # (connection, graceful), newest last
        self.ended = Recent()   # (peer, peer id, our id) -> a connection the peer terminated
        self.muted = Recent()   # (peer, peer id) whose terminates get no answer
        station.handlers[socket] = self.handle

    def _new_id(self):
        while True:
            i = self._next_id
            self._next_id = (self._next_id + 1) & 0xFFFF
            if i not in (0, UNKNOWN_ID) and i not in self.connections:
                return i

    def drop_data(self):
        return bool(self.faults) and self.faults('data').no_reply

    def handle(self, pkt):
        h = parse_header(pkt.data)
        if h is None:
            return
        data = pkt.data[HEADER_SIZE:]
        if h['dst'] == UNKNOWN_ID:
            if not h['cc'] & CC_SYSTEM:
                return
            for c in self.connections.values():
                if c.remote == pkt.src and c.remote_id == h['src']:
                    c.send_ack()  # our acceptance was lost: say it again
                    return
            if self.faults and self.faults('connect').no_reply:
                return
            if not self.service.accept(pkt, h):
                return
            conn = Connection(self, self._new_id(), h['src'], pkt.src)
            conn.remote_alloc = h['alloc']
            self.connections[conn.local_id] = conn
            conn.send_ack()
            self.service.on_connect(conn)
            return
        conn = self.connections.get(h['dst'])
        if conn is None or conn.remote != pkt.src:
            ended = self.ended.get((pkt.src, h['src'], h['dst']))
            if (ended and not h['cc'] & CC_SYSTEM and h['dt'] != DT_END
                    and _ahead(h['seq'], ended.expected) >= 0):
                self.service.on_late(ended, h, data)
                return
            if (pkt.src, h['src']) in self.muted:
                return
            if h['dt'] == DT_END and not h['cc'] & CC_SYSTEM:
                # a terminate for a connection we no longer know: acknowledge it all the same
                part = header(CC_SYSTEM, 0, h['dst'], h['src'], 0, (h['seq'] + 1) & 0xFFFF,
                              h['seq'] + self.window)
                self.station.send(pkt.src, self.socket, part, ipx.PT_SPX)
            return
        conn.handle(h, data)

    def _forget(self, conn, graceful):
        self.connections.pop(conn.local_id, None)
        self.closed.append((conn, graceful))
        del self.closed[:-16]
        if graceful:
            self.ended[(conn.remote, conn.remote_id, conn.local_id)] = conn
        self.service.on_close(conn, graceful)

    def abort_all(self):
        """Forgets every connection, as a restart does."""
        for c in list(self.connections.values()):
            c.abort()
        self.ended.clear()
        self.muted.clear()
