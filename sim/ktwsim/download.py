"""System software coming into a router in its download modes: raw blocks on SPX 0x829E after
native 0x81, image records on SPX 0x829D, one report line per transfer, and the mode that the
router restarts in when native 0x13 comes (or when an image file has settled).

Settings in router.state (checked by modes.STATE_KEYS):
  settle_ms    records that are not followed by 0x13 within this time were an image file: the
               router restarts running (2000)
  abort_close  the peer's terminate is answered by an abort, so its graceful close fails
  drop_after   a stream is dropped, silently, at the message after the first N
Violations of the sequence (a stream without 0x81, data after the terminate, a bad record) go
to the simulator's errors.
"""
import hashlib
import struct
import sys

from . import ipx, spx

ARM = 0x81                        # native: the next stream on 0x829E may come
RAW_SOCKET = ipx.SOCKET_FILE      # 0x829E: raw blocks in modes 8, 16, 32
RECORD_SOCKET = ipx.SOCKET_NATIVE  # 0x829D: image records in modes 1, 2, 8
RAW_MODES = (8, 16, 32)
RECORD_MODES = (1, 2, 8)
RECORD_HEADER = 8
MAX_RECORD_DATA = 512
SETTLE_MS = 2000.0
KEEP = 100                        # transfers kept for the report
ERRORS_KEPT = 20                  # as many as the simulator keeps of its own failures

# The mode native 0x13 restarts in after a whole transfer: (kind, mode it came in) -> mode;
# anything else restarts running.
BACK_AFTER = {('raw', 8): 16, ('records', 1): 32, ('records', 2): 32, ('records', 8): 32}


def record_checksum(data):
    """Adds each byte to a 16-bit sum and rotates it left by one bit; a final 0 reads 0xFFFF,
    no data gives 0."""
    s = 0
    for b in data:
        s = (s + b) & 0xFFFF
        s = ((s << 1) | (s >> 15)) & 0xFFFF
    if not data:
        return 0
    return s or 0xFFFF


def record_problem(message):
    """What is wrong with one image record in one message, or None."""
    if len(message) < RECORD_HEADER:
        return 'a message of %d bytes holds no record header' % len(message)
    n = struct.unpack('>H', message[0:2])[0]
    if n > MAX_RECORD_DATA:
        return 'data length %d is over %d' % (n, MAX_RECORD_DATA)
    if len(message) != RECORD_HEADER + n:
        return 'a message of %d bytes for a record of %d data bytes' % (len(message), n)
    want = struct.unpack('>H', message[6:8])[0]
    got = record_checksum(message[RECORD_HEADER:])
    if want != got:
        return 'checksum %04X, the data sums to %04X' % (want, got)
    return None


class Transfer:
    """One stream: what came, and how it ended (open, terminated, aborted, dropped, lost)."""

    def __init__(self, number, socket, kind, mode):
        self.number, self.socket, self.kind, self.mode = number, socket, kind, mode
        self.messages = self.bytes = self.records = self.bad = 0
        self.digest = hashlib.sha256()
        self.ended = 'open'

    def take(self, data):
        self.messages += 1
        self.bytes += len(data)
        self.digest.update(data)
        if self.kind != 'records':
            return None
        self.records += 1
        problem = record_problem(data)
        if problem:
            self.bad += 1
        return problem

    @property
    def whole(self):
        """Ended by the peer's terminate, every record good."""
        return self.ended in ('terminated', 'aborted') and self.bad == 0

    def line(self):
        words = (self.number, self.socket, self.kind, self.mode, self.messages, self.bytes,
                 self.digest.hexdigest(), self.records, self.bad, self.ended)
        return ('%d socket=%04X kind=%s mode=%d messages=%d bytes=%d sha256=%s records=%d bad=%d '
                'ended=%s' % words)


class Stream(spx.Service):
    """The download side of one SPX socket; on 0x829E a running router's file service instead."""

    def __init__(self, downloads, socket, kind, modes, other=None):
        self.downloads, self.socket, self.kind, self.modes = downloads, socket, kind, modes
        self.other = other   # the service of the connections that are not downloads

    def _mine(self, conn):
        return conn.service_state.get('transfer')

    def _pass(self, name, *args):
        """Hands a call to the other service, or answers as a plain spx.Service would."""
        fn = getattr(self.other, name, None) or getattr(spx.Service(), name)
        return fn(*args)

    def _running(self):
        return self.other is not None and not self.downloads.router.modes.in_download_mode()

    def accept(self, pkt, h):
        d = self.downloads
        mode = d.router.modes.mode
        if self._running():
            return self._pass('accept', pkt, h)
        if mode not in self.modes:
            return d.refuse(pkt, h, self.socket, 'in mode %d' % mode)
        if self.kind == 'raw' and not d.armed:
            return d.refuse(pkt, h, self.socket, 'without native 0x81 before it (mode %d)' % mode)
        return True

    def on_connect(self, conn):
        d = self.downloads
        if self._running():
            return self._pass('on_connect', conn)
        if self.kind == 'raw':
            d.armed = False   # 0x81 arms one stream
        conn.service_state['transfer'] = d.begin(self.socket, self.kind)

    def on_message(self, conn, data, dt, cc):
        t = self._mine(conn)
        if t is None:
            return self._pass('on_message', conn, data, dt, cc)
        limit = self.downloads.router.state.get('drop_after')
        if limit is not None and t.messages >= limit:
            t.ended = 'dropped'
            self.downloads.router.note('dropped')
            conn.abort()
            return
        problem = t.take(data)
        if problem:
            self.downloads.violation('image record %d on %04X: %s'
                                     % (t.records, self.socket, problem))

    def on_terminate(self, conn):
        t = self._mine(conn)
        if t is None:
            return self._pass('on_terminate', conn)
        if not self.downloads.router.state.get('abort_close'):
            return True
        t.ended = 'aborted'
        self.downloads.router.note('abort-close')
        return False

    def on_late(self, conn, h, data):
        t = self._mine(conn)
        if t is None:
            return self._pass('on_late', conn, h, data)
        self.downloads.router.note('after-terminate')
        self.downloads.violation('data after the terminate on %04X (transfer %d, sequence %d)'
                                 % (self.socket, t.number, h['seq']))

    def on_close(self, conn, graceful):
        t = self._mine(conn)
        if t is None:
            return self._pass('on_close', conn, graceful)
        if t.ended == 'open':
            t.ended = 'terminated' if graceful else 'lost'
        self.downloads.finished(t)


class Downloads:
    def __init__(self, router):
        self.router = router
        self.transfers = []
        self.count = 0
        self.armed = False
        self.last = None          # the transfer that ended last since the restart
        self.settle = None
        self.refused = spx.Recent()  # (peer, peer id) of refused connects, reported once
        router.native.handlers[ARM] = self._arm
        st = router.station
        native_handler = st.handlers[RECORD_SOCKET]
        self.records = spx.Listener(st, RECORD_SOCKET, router.sim.timers,
                                    service=Stream(self, RECORD_SOCKET, 'records', RECORD_MODES),
                                    faults=lambda kind: router.plan.take('spx', kind),
                                    first_id=0x6000)
        records_handler = self._awake(self.records.handle)
        # one socket, two protocols: SPX packets are the record streams, the rest native requests
        st.handlers[RECORD_SOCKET] = lambda pkt: (records_handler if pkt.ptype == ipx.PT_SPX
                                                  else native_handler)(pkt)
        router.spx.service = Stream(self, RAW_SOCKET, 'raw', RAW_MODES, other=router.spx.service)
        st.handlers[RAW_SOCKET] = self._awake(router.spx.handle)

    def _awake(self, handler):
        def handle(pkt):
            if self.router.modes.silent():
                self.router.note('silent')
                return
            handler(pkt)
        return handle

    def _arm(self, router, data):
        if router.modes.refused(ARM):
            return b'\x01'
        self.armed = True
        return b'\x00'

    def violation(self, text):
        line = '%s: %s' % (self.router.name, text)
        errors = self.router.sim.errors
        errors.append(line)
        del errors[:-ERRORS_KEPT]
        sys.stderr.write('k490sim: %s\n' % line)

    def refuse(self, pkt, h, socket, why):
        self.router.note('refused')
        key = (pkt.src, h['src'])
        if key not in self.refused:  # the peer repeats its request: one report
            self.refused[key] = True
            self.violation('SPX connection on %04X refused: %s' % (socket, why))
        return False

    def begin(self, socket, kind):
        self.cancel_settle()
        self.count += 1
        t = Transfer(self.count, socket, kind, self.router.modes.mode)
        self.transfers.append(t)
        del self.transfers[:-KEEP]
        return t

    def finished(self, t):
        self.last = t
        if t.kind == 'records' and t.whole:
            ms = self.router.state.get('settle_ms')
            delay = (SETTLE_MS if ms is None else float(ms)) / 1000.0
            self.cancel_settle()
            self.settle = self.router.sim.timers.after(delay, self._settled)
            self.router.sim.wake()

    def _settled(self):
        self.settle = None
        self.router.modes.restart_into(self.router.modes.running)

    def cancel_settle(self):
        if self.settle:
            self.settle.cancel()
            self.settle = None

    def mode_after_restart(self):
        """The mode native 0x13 restarts in: the last transfer's, when it was whole."""
        t = self.last
        if t is not None and t.whole:
            return BACK_AFTER.get((t.kind, t.mode), self.router.modes.running)
        return self.router.modes.running

    def reset(self):
        """A restart: streams, the arming and a pending settle are gone."""
        self.records.abort_all()
        self.cancel_settle()
        self.armed = False
        self.last = None
        self.refused.clear()
