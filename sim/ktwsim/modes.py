"""A router's operating mode, its restarts, and the native requests of its own state.

The mode lives in router.state['mode'] (running: 0x44, first generation 4; download modes 1,
2, 8, 16, 32). Settable through `set NAME {"state": {...}}` (STATE_KEYS checks each):
  mode             the current mode
  refuse           native codes (18, 28, 19, 129) answered with a refusal
  mode_18, mode_28 the download mode that native 18 and 28 enter; by default 18 enters 1 on a
                   first-generation router, else 32 with a boot PROM and 16 without, and 28
                   enters 2 with a boot PROM and 8 without
  restart_silence  seconds the router stays silent after a mode change (0.3)
  back_mode        the mode every restart of this machine enters instead
  never_back       the next restart is the last: the router stays silent for good
  busy_polls       after each restart the first N mode reads answer mode 4
  settle_ms, abort_close, drop_after   the download streams' (download.py)
A mode change answers first, then the router restarts: silent for restart_silence seconds,
up time from 0, and then it advertises on its mode's socket (running: 0x4001, first
generation 0x4000; 0x829D for 1 and 2; 0x829E for 8, 16 and 32). Native 19 (0x13) restarts
in the mode that the last transfer leads to (download.py).

Native requests: 16 read block, 17 write block, 18/28/19 set mode, 20 read strings,
21 write strings, 36 read mode.
"""
import time

from . import profiles
from .discovery import FOREVER

MODE_INDEX = {1: 0, 2: 1, 8: 2, 16: 3, 32: 4, 0x44: 5}
BUSY_INDEX = 6  # any index above 5 reads as mode 4
SOCKET_OF_MODE = {1: 0x829D, 2: 0x829D, 8: 0x829E, 16: 0x829E, 32: 0x829E}
BOOT_PROM_BIT = 0x800000  # of E.2.1.2.5.0, as the identity read takes it
# device-command arguments and first-generation E.1.3.1.1.0 values -> native code of the change
COMMAND_ARGUMENT = {3: 18, 5: 28, 2: 19}
OLD_MODE_VALUE = {1: 18, 2: 28, 3: 19}


def _number(v):
    return v if isinstance(v, int) and not isinstance(v, bool) else int(str(v), 0)


def _count(v):
    n = _number(v)
    if n < 0:
        raise ValueError('a count is not negative')
    return n


def _seconds(v):
    x = float(v)
    if not x >= 0:
        raise ValueError('a time is not negative')
    return x


def _flag(v):
    if not isinstance(v, bool):
        raise ValueError('true or false')
    return v


def _codes(v):
    return [_number(c) for c in v]


# state key -> converter of its value (raises ValueError); None clears the optional ones
STATE_KEYS = {
    'mode': _number, 'refuse': _codes, 'mode_18': _number, 'mode_28': _number,
    'restart_silence': _seconds, 'back_mode': _number, 'never_back': _flag, 'busy_polls': _count,
    'settle_ms': _seconds, 'abort_close': _flag, 'drop_after': _count,
}
REQUIRED = ('mode',)


def check_state(changes):
    """The state keys of changes with their values converted; a bad value raises ValueError."""
    out = {}
    for key, value in changes.items():
        conv = STATE_KEYS.get(key)
        if conv is None or (value is None and key not in REQUIRED):
            out[key] = value  # free-form keys for other handlers
            continue
        try:
            out[key] = conv(value)
        except (TypeError, ValueError) as e:
            raise ValueError('state %s: %s' % (key, e)) from None
    return out


class Modes:
    def __init__(self, router, profile):
        self.router = router
        self.block = profiles.native_block(router, profile)
        self.strings = list(profile['strings'])
        self.running = 4 if router.generation == profiles.FIRST else 0x44
        router.state.update(check_state(router.state))
        self.running_socket = router.advertised_socket
        if self.mode in SOCKET_OF_MODE:
            # described in a download mode: it advertises that mode's socket and runs on its own
            self.running_socket = 0x4000 if router.generation == profiles.FIRST else 0x4001
            router.advertised_socket = SOCKET_OF_MODE[self.mode]
        self.silent_until = 0.0
        self.busy_left = 0
        h = router.native.handlers
        h[16] = lambda r, d: bytes(self.block)
        h[17] = self._write_block
        h[18] = h[28] = h[19] = self._set_mode
        h[20] = self._read_strings
        h[21] = self._write_strings
        h[36] = self._read_mode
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

    def in_download_mode(self):
        return self.mode in SOCKET_OF_MODE

    def refused(self, code):
        return code in self.router.state.get('refuse', [])

    def boot_prom(self):
        obj = self.router.tree.get(profiles.E(2, 1, 2, 5, 0))
        value = obj.current() if obj is not None else self.router.profile['values']['boot_prom']
        return bool(int(value) & BOOT_PROM_BIT)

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

    def target(self, code):
        """The mode a native code (18, 28, 19) enters."""
        st = self.router.state
        if code == 18:
            if st.get('mode_18') is not None:
                return st['mode_18']
            if self.router.generation == profiles.FIRST:
                return 1
            return 32 if self.boot_prom() else 16
        if code == 28:
            if st.get('mode_28') is not None:
                return st['mode_28']
            return 2 if self.boot_prom() else 8
        return self.router.downloads.mode_after_restart()

    def change(self, code):
        """Enters the mode of a native code (18, 28, 19) and restarts."""
        self.restart_into(self.target(code))

    def restart_into(self, mode):
        st = self.router.state
        if st.get('back_mode') is not None:
            mode = st['back_mode']
        st['mode'] = mode
        r = self.router
        r.restart()
        r.advertised_socket = SOCKET_OF_MODE.get(mode, self.running_socket)
        if st.get('never_back'):
            self.silent_until = FOREVER
            return
        silence = float(st.get('restart_silence', 0.3))
        self.silent_until = time.monotonic() + silence
        self.busy_left = int(st.get('busy_polls') or 0)
        r.sim.timers.after(silence, r.advertise)
        r.sim.wake()

    def _set_mode(self, router, data):
        code = data[0]
        if self.refused(code):
            return b'\x01'
        self.router.downloads.cancel_settle()  # a mode change of its own supersedes it
        # the answer goes first; the change begins when it has been sent
        self.router.sim.timers.after(0, lambda: self.change(code))
        self.router.sim.wake()
        return b'\x00'

    def _read_mode(self, router, data):
        if self.busy_left > 0:
            self.busy_left -= 1
            return bytes([BUSY_INDEX])
        return bytes([MODE_INDEX.get(self.mode, BUSY_INDEX)])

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
