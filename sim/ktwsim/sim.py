"""The simulator: any number of routers served by one event loop."""
import itertools
import selectors
import socket
import sys
import threading
import time
import traceback

from . import faults, fleet, ipx, router, station, timers

SEGMENT_BURST = 256   # broadcasts read from the segment per wake-up
SEGMENT_BUFFER = 4 << 20


class Simulator:
    def __init__(self, settings=None, capture=None):
        self.settings = settings or station.Settings()
        self.capture = ipx.Capture(capture) if capture else None
        self.timers = timers.Timers()
        self.lock = threading.RLock()
        self.routers = {}
        self.started = time.monotonic()
        self._numbers = itertools.count(1)
        self._sel = selectors.DefaultSelector()
        self._wake_r, self._wake_w = socket.socketpair()
        self._wake_r.setblocking(False)
        self._wake_w.setblocking(False)  # a full wake-up pipe already wakes the loop
        self._sel.register(self._wake_r, selectors.EVENT_READ, None)
        fleet.raise_open_file_limit()
        # One segment socket for all routers: each broadcast is read once and handed to each.
        self._segment = station.segment_socket(self.settings)
        self._nodes = set()
        if self._segment:
            try:
                self._segment.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, SEGMENT_BUFFER)
            except OSError:
                pass
            self._sel.register(self._segment, selectors.EVENT_READ, self._segment)
        self._running = False
        self._thread = None
        self.errors = []   # failures inside the loop: reported, and the loop goes on

    def next_record_number(self):
        return next(self._numbers)

    def wake(self):
        try:
            self._wake_w.send(b'x')
        except OSError:
            pass

    # --- routers --------------------------------------------------------
    def add_router(self, desc):
        with self.lock:
            if desc.get('name') in self.routers:
                raise ValueError('a router named %s exists' % desc['name'])
            r = router.Router(self, desc)
            self.routers[r.name] = r
            self._nodes.add(r.station.node)
            for s in r.station.sockets():
                self._sel.register(s, selectors.EVENT_READ, r.station)
        self.wake()
        return r

    def remove_router(self, name):
        with self.lock:
            r = self.get(name)
            for s in r.station.sockets():
                self._sel.unregister(s)
            r.close()
            self._nodes.discard(r.station.node)
            del self.routers[name]

    def get(self, name):
        r = self.routers.get(name)
        if r is None:
            raise KeyError('no router named %s' % name)
        return r

    def add_fault(self, name, desc):
        with self.lock:
            f = faults.Fault.from_dict(desc)
            self.get(name).plan.add(f)
            return f

    # --- loop -----------------------------------------------------------
    def step(self, timeout):
        with self.lock:
            due = self.timers.next_due()
        if due is not None:
            timeout = max(0.0, min(timeout, due - time.monotonic()))
        for key, _ in self._sel.select(timeout):
            if key.data is None:
                try:
                    while self._wake_r.recv(512):
                        pass
                except OSError:
                    pass
                continue
            if key.data is self._segment:
                with self.lock:
                    self._guarded(self._on_segment)
                continue
            with self.lock:
                if not key.data.closed:
                    self._guarded(key.data.receive, key.fileobj)
        with self.lock:
            self._guarded(self.timers.run_due)

    def _on_segment(self):
        """Hands the waiting broadcasts to every router; a router's own broadcasts and those of
        the other routers of this process are not handed on (no router acts on them). Handing
        one to a large fleet takes milliseconds: answers that fall due meanwhile leave as they
        fall due, so that the routers' answer delays keep their spacing."""
        for _ in range(SEGMENT_BURST):
            try:
                raw, _ = self._segment.recvfrom(4096)
            except (BlockingIOError, InterruptedError):
                return
            except OSError:
                return
            pkt = station.parse_datagram(raw)
            if pkt is None or pkt.src.node in self._nodes:
                continue
            for r in list(self.routers.values()):
                if not r.station.closed:
                    self._guarded(r.station.deliver_packet, pkt, raw)
                    self._guarded(self.timers.run_due)

    def _guarded(self, fn, *args):
        try:
            fn(*args)
        except Exception:  # a fault of the simulator must not stop the other routers
            text = traceback.format_exc()
            self.errors.append(text)
            del self.errors[:-20]
            sys.stderr.write('k490sim: ' + text)

    def run(self):
        self._running = True
        while self._running:
            self.step(0.5)

    def start(self):
        self._thread = threading.Thread(target=self.run, name='k490sim', daemon=True)
        self._thread.start()
        return self

    def stop(self):
        self._running = False
        self.wake()
        if self._thread:
            self._thread.join(5)
            self._thread = None
        with self.lock:
            for name in list(self.routers):
                self.remove_router(name)
        if self.capture:
            self.capture.close()
        self._sel.close()
        if self._segment:
            self._segment.close()
        self._wake_r.close()
        self._wake_w.close()
