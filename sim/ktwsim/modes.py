"""A router's operating mode, its restarts, and the native requests of its own state.

The mode lives in router.state['mode'] (running: 0x44, first generation 4; download modes 1,
2, 8, 16, 32). Settable through `set NAME {"state": {...}}`:
  mode             the current mode
  refuse           native codes (18, 28, 19) answered with a refusal
  mode_18, mode_28 the download mode that native 18 (1, 16 or 32) and 28 (2 or 8) enter
  restart_silence  seconds the router stays silent after a mode change (0.3)
A mode change answers first, then the router restarts: silent for restart_silence seconds,
up time from 0, and then it advertises on its mode's socket (running: 0x4001, first
generation 0x4000; 0x829D for 1 and 2; 0x829E for 8, 16 and 32).

Native requests: 16 read block, 17 write block, 18/28/19 set mode, 20 read strings,
21 write strings, 36 read mode.
"""
import time

from . import profiles

MODE_INDEX = {1: 0, 2: 1, 8: 2, 16: 3, 32: 4, 0x44: 5}
SOCKET_OF_MODE = {1: 0x829D, 2: 0x829D, 8: 0x829E, 16: 0x829E, 32: 0x829E}
# device-command arguments and first-generation E.1.3.1.1.0 values -> native code of the change
COMMAND_ARGUMENT = {3: 18, 5: 28, 2: 19}
OLD_MODE_VALUE = {1: 18, 2: 28, 3: 19}


class Modes:
    def __init__(self, router, profile):
        self.router = router
        self.block = profiles.native_block(router, profile)
        self.strings = list(profile['strings'])
        self.running = 4 if router.generation == profiles.FIRST else 0x44
        self.running_socket = router.advertised_socket
        self.silent_until = 0.0
        h = router.native.handlers
        h[16] = lambda r, d: bytes(self.block)
        h[17] = self._write_block
        h[18] = h[28] = h[19] = self._set_mode
        h[20] = self._read_strings
        h[21] = self._write_strings
        h[36] = lambda r, d: bytes([MODE_INDEX.get(self.mode, 6)])
        ent = profiles.E
        if router.generation == profiles.FIRST:
            router.tree.define(ent(1, 3, 1, 1, 0), 'integer', writable=True, getter=self._old_mode_value,
                               setter=lambda v: self.change(OLD_MODE_VALUE.get(v, 19)),
                               validate=lambda v: v in OLD_MODE_VALUE)
        else:
            for sub, kind in ((1, 'timeticks'), (7, 'octets'), (8, 'octets'), (9, 'integer')):
                router.tree.define(ent(2, 1, 2, sub, 0), kind, b'' if kind == 'octets' else 0, True)
            router.tree.define(ent(2, 1, 2, 6, 0), 'integer', 0, True, setter=self._command)

    @property
    def mode(self):
        return int(self.router.state.get('mode', self.running))

    def silent(self):
        return time.monotonic() < self.silent_until

    def _old_mode_value(self):
        return {1: 1, 2: 2}.get(self.mode, 3)

    def _command(self, value):
        self.router.tree.get(profiles.E(2, 1, 2, 6, 0)).value = value
        if value != 5:
            return

        def act():
            arg = self.router.tree.get(profiles.E(2, 1, 2, 9, 0)).value
            self.change(COMMAND_ARGUMENT.get(arg, 19))
        # after the reply to the set has gone out
        self.router.sim.timers.after(0, act)
        self.router.sim.wake()

    def change(self, code):
        """Enters the mode of a native code (18, 28, 19) and restarts."""
        st = self.router.state
        mode = {18: int(st.get('mode_18', 1)), 28: int(st.get('mode_28', 2))}.get(code, self.running)
        st['mode'] = mode
        r = self.router
        r.restart()
        r.advertised_socket = SOCKET_OF_MODE.get(mode, self.running_socket)
        silence = float(st.get('restart_silence', 0.3))
        self.silent_until = time.monotonic() + silence
        r.sim.timers.after(silence, r.advertise)
        r.sim.wake()

    def _set_mode(self, router, data):
        code = data[0]
        if code in self.router.state.get('refuse', []):
            return b'\x01'
        # the answer goes first; the change begins when it has been sent
        self.router.sim.timers.after(0, lambda: self.change(code))
        self.router.sim.wake()
        return b'\x00'

    def _write_block(self, router, data):
        if len(data) < 530:
            return None
        self.block = bytearray(data[2:530])
        return b'\x00'

    def _read_strings(self, router, data):
        out = bytearray(data[:4].ljust(4, b'\x00'))
        for s in self.strings:
            if len(out) + 2 + len(s) > 546:
                break
            out += bytes([len(s)]) + s
        out.append(0)
        return bytes(out)

    def _write_strings(self, router, data):
        strings, pos = [], 1
        while pos < len(data):
            n = data[pos]
            strings.append(bytes(data[pos + 1:pos + 1 + n]))
            pos += 1 + n
        self.strings = strings
        return b'\x00'
