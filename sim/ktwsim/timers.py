"""Timers of the simulator's event loop."""
import heapq
import itertools
import time


class Timer:
    __slots__ = ('when', 'fn', 'cancelled')

    def __init__(self, when, fn):
        self.when, self.fn, self.cancelled = when, fn, False

    def cancel(self):
        self.cancelled = True


class Timers:
    def __init__(self, clock=time.monotonic):
        self.clock = clock
        self._heap = []
        self._seq = itertools.count()

    def after(self, seconds, fn):
        t = Timer(self.clock() + seconds, fn)
        heapq.heappush(self._heap, (t.when, next(self._seq), t))
        return t

    def next_due(self):
        while self._heap and self._heap[0][2].cancelled:
            heapq.heappop(self._heap)
        return self._heap[0][0] if self._heap else None

    def run_due(self):
        now = self.clock()
        while self._heap and self._heap[0][0] <= now:
            _, _, t = heapq.heappop(self._heap)
            if not t.cancelled:
                t.fn()
