"""The download modes: native 0x81 and the raw streams on 0x829E, image records on 0x829D, the
mode native 0x13 restarts in, the restart settings, the downloads report and the violations in
errors; driven as the console drives them, with native requests and an SPX client."""
import hashlib
import json
import struct
import time
import unittest

from helpers import SimTestCase
from spxclient import SpxClient
from ktwsim import control, download, ipx, profiles, rip, sap, snmp_agent as sa

E = profiles.E
NO_PROM = {'values': {'boot_prom': 0}}
RUNNING = 0x44
# the native mode read's answer for each mode, written out here rather than taken from the code
INDEX = {1: 0, 2: 1, 8: 2, 16: 3, 32: 4, RUNNING: 5}
BUSY = 6
SOCKET = {1: 0x829D, 2: 0x829D, 8: 0x829E, 16: 0x829E, 32: 0x829E, RUNNING: 0x4001, 4: 0x4000}


def record(data, checksum=None, length=None):
    """One image record: data length, four bytes the router does not read, checksum, data."""
    data = bytes(data)
    n = len(data) if length is None else length
    c = download.record_checksum(data) if checksum is None else checksum
    return struct.pack('>H4sH', n, b'\x00\x01\x02\x03', c) + data


def pattern(size, seed=1):
    return bytes((i * 31 + seed) % 251 + 1 for i in range(size))


def fields(line):
    return dict(w.split('=', 1) for w in line.split()[1:])


class DownloadTest(SimTestCase):
    def add(self, profile=None, **desc):
        state = {'restart_silence': 0}
        state.update(desc.pop('state', {}))
        if profile:
            desc['profile'] = profile
        return super().add(state=state, **desc)

    def command(self, line):
        return control.Control(self.sim).handle(line)

    def native(self, r, code, timeout=0.5):
        """The reply to a one-byte native request, or None."""
        self.client.send(r.station.address(ipx.SOCKET_NATIVE), bytes([code]))
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            for p in self.client.wait(max(0.0, end - time.monotonic())):
                if p.src.socket == ipx.SOCKET_NATIVE:
                    return p.data
        return None

    def settled(self, r, mode, restarts=None):
        """Waits until the router has restarted (restarts times) and answers in mode."""
        return self.until(lambda: r.modes.mode == mode and not r.modes.silent()
                          and (restarts is None or r.restarts >= restarts))

    def advertised_socket(self, timeout=1.0):
        """The socket in the next SAP advertisement that arrives, or None."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            for p in self.client.wait(max(0.0, end - time.monotonic())):
                if p.src.socket == ipx.SOCKET_SAP:
                    return sap.parse_response(p.data)[1][0]['socket']
        return None

    def stream(self, r, socket, messages, end=True):
        s = SpxClient(self.client, r.station.address(socket))
        self.assertTrue(s.connect(), 'connection refused')
        for m in messages:
            self.assertTrue(s.send(m))
        if end:
            self.assertTrue(s.terminate())
        return s

    def downloads(self, r):
        lines = self.command('downloads %s' % r.name)
        self.assertEqual(lines[0], 'ok %d' % (len(lines) - 1))
        return [fields(line) for line in lines[1:]]

    def errors(self):
        return self.command('errors')[1:]

    def test_record_checksum_adds_and_rotates(self):
        cases = [(b'', 0), (b'\x00', 0xFFFF), (b'\x01', 2), (b'\x01\x02', 8),
                 (b'\x40' + bytes(9), 1), (b'\xff\x01', 0x3FE), (bytes(3), 0xFFFF)]
        for data, want in cases:
            self.assertEqual(download.record_checksum(data), want, data.hex())

    def test_codes_18_and_28_enter_the_mode_of_the_router(self):
        cases = [('K490-002', None, {}, 18, 32), ('K490-002', NO_PROM, {}, 18, 16),
                 ('K490-012', None, {}, 28, 2), ('K490-012', NO_PROM, {}, 28, 8),
                 (0x01CB, None, {}, 18, 1), ('K490-002', None, {'mode_18': 1}, 18, 1),
                 ('K490-002', NO_PROM, {'mode_28': 2}, 28, 2)]
        for kind, profile, state, code, mode in cases:
            r = self.add(type=kind, profile=profile, state=state)
            self.assertEqual(self.native(r, code), b'\x00')
            self.assertTrue(self.settled(r, mode, 1), (kind, code, r.state))
            self.assertEqual(r.advertised_socket, SOCKET[mode])
            self.assertEqual(self.native(r, 36), bytes([INDEX[mode]]))

    def test_atom_2_reads_the_profile_boot_prom_driver_version_and_identifier(self):
        r = self.add(profile={'values': {'boot_prom': 0x7FFFFF, 'rom': [2, 0, 5, 0x80, 1],
                                         'driver_id': 'AB12CD', 'software': 401}})
        oids = ['.'.join(map(str, E(*o))) for o in ((2, 1, 2, 5, 0), (2, 1, 2, 4, 0), (1, 7, 2, 0),
                                                     (1, 7, 4, 0))]
        self.client.snmp(r, sa.GET, oids)
        values = [v[2] for v in self.snmp_reply().varbinds]
        self.assertEqual(values, [0x7FFFFF, 401, bytes([2, 0, 5, 0x80, 1]), b'AB12CD'])
        self.assertFalse(r.modes.boot_prom())  # bit 23 is what counts

    def test_download_modes_answer_sap_native_and_spx_only(self):
        r = self.add(state={'mode': 8}, routes=[{'network': '0000000A'}])
        self.assertEqual(r.advertised_socket, 0x829E)
        self.client.snmp(r, sa.GET, ['1.3.6.1.2.1.1.3.0'])
        self.client.send(r.station.address(ipx.SOCKET_RIP), rip.request(), ipx.SOCKET_RIP)
        self.assertTrue(self.client.quiet(0.2))
        notes = [e.get('notes') for e in r.record if e['dir'] == 'rx']
        self.assertEqual(notes, [['download-mode'], ['download-mode']])
        self.client.send(r.station.address(ipx.SOCKET_SAP), sap.query(), ipx.SOCKET_SAP)
        self.assertEqual(sap.parse_response(self.reply().data)[1][0]['socket'], 0x829E)
        self.assertEqual(self.native(r, 36), bytes([INDEX[8]]))
        self.assertEqual(self.native(r, 19), b'\x00')
        self.assertTrue(self.settled(r, RUNNING, 1))
        self.assertEqual(self.advertised_socket(), 0x4001)
        self.client.snmp(r, sa.GET, ['1.3.6.1.2.1.1.3.0'])
        self.assertEqual(self.snmp_reply().error_status, 0)

    def test_a_raw_stream_after_0x81_is_taken_whole_and_0x13_brings_mode_16(self):
        r = self.add(profile=NO_PROM, state={'mode': 8})
        blocks = [pattern(534), pattern(466, 7)]
        self.assertEqual(self.native(r, 0x81), b'\x00')
        self.stream(r, 0x829E, blocks)
        self.assertTrue(self.until(lambda: self.downloads(r)[0]['ended'] == 'terminated'))
        self.assertEqual(self.downloads(r), [{
            'socket': '829E', 'kind': 'raw', 'mode': '8', 'messages': '2', 'bytes': '1000',
            'sha256': hashlib.sha256(b''.join(blocks)).hexdigest(), 'records': '0', 'bad': '0',
            'ended': 'terminated'}])
        self.assertEqual(self.native(r, 0x13), b'\x00')
        self.assertTrue(self.settled(r, 16, 1))
        self.assertEqual(r.advertised_socket, 0x829E)
        self.assertEqual(self.errors(), [])
        spx_lines = self.command('record %s spx' % r.name)[1:]
        self.assertTrue(spx_lines and all('socket=829E ptype=5' in x for x in spx_lines))

    def test_connections_the_mode_does_not_take_are_refused_and_reported_once(self):
        cases = [(16, 0x829E, False, 'without native 0x81 before it (mode 16)'),
                 (1, 0x829E, True, 'in mode 1'),
                 (32, 0x829D, False, 'in mode 32'),
                 (RUNNING, 0x829D, False, 'in mode 68')]
        for n, (mode, socket, arm, why) in enumerate(cases, 1):
            r = self.add(state={'mode': mode})
            if arm:
                self.assertEqual(self.native(r, 0x81), b'\x00')
            s = SpxClient(self.client, r.station.address(socket))
            self.assertFalse(s.connect())   # asked three times, reported once
            self.assertEqual(len(self.errors()), n)
            self.assertEqual(self.errors()[-1],
                             '%s: SPX connection on %04X refused: %s' % (r.name, socket, why))
            self.assertIn('refused', r.record[-1]['notes'])
            self.assertEqual(self.downloads(r), [])

    def test_0x81_arms_one_stream_and_a_refused_0x81_none(self):
        r = self.add(state={'mode': 16})
        self.assertEqual(self.native(r, 0x81), b'\x00')
        self.stream(r, 0x829E, [b'x'])
        self.assertFalse(SpxClient(self.client, r.station.address(0x829E)).connect())
        self.command('set %s {"state": {"refuse": [129]}}' % r.name)
        self.assertEqual(self.native(r, 0x81), b'\x01')
        self.assertFalse(SpxClient(self.client, r.station.address(0x829E)).connect())
        self.assertEqual(len(self.errors()), 2)

    def test_a_running_router_serves_files_on_0x829e_without_0x81(self):
        r = self.add()
        self.assertTrue(SpxClient(self.client, r.station.address(0x829E)).connect())
        self.assertEqual(self.downloads(r), [])
        self.assertEqual(self.errors(), [])

    def test_image_records_are_checked_one_per_message(self):
        good = record(pattern(512))
        cases = [(record(pattern(513)), 'data length 513 is over 512'),
                 (record(pattern(20))[:-1], 'a message of 27 bytes for a record of 20 data bytes'),
                 (record(pattern(20), checksum=0x1234), 'checksum 1234, the data sums to'),
                 (b'\x00\x02abc', 'a message of 5 bytes holds no record header')]
        for message, words in cases:
            r = self.add(state={'mode': 2})
            self.stream(r, 0x829D, [good, message])
            self.assertTrue(self.until(lambda: self.downloads(r)[0]['ended'] == 'terminated'))
            d = self.downloads(r)[0]
            self.assertEqual((d['socket'], d['kind'], d['records'], d['bad'], d['bytes']),
                             ('829D', 'records', '2', '1', str(len(good) + len(message))))
            self.assertIn('%s: image record 2 on 829D: %s' % (r.name, words), self.errors()[-1])
            self.assertEqual(self.native(r, 0x13), b'\x00')   # a bad image is not taken
            self.assertTrue(self.settled(r, RUNNING, 1))
        rec = self.command('record %s spx' % r.name)[1:]
        self.assertTrue(rec and all('socket=829D ptype=5' in x for x in rec))

    def test_0x13_restarts_in_the_mode_the_last_transfer_leads_to(self):
        records = [record(pattern(300)), record(pattern(10, 3))]
        cases = [('K490-002', 8, 'raw', 16), ('K490-002', 16, 'raw', RUNNING),
                 ('K490-002', 32, 'raw', RUNNING), ('K490-002', 1, 'records', 32),
                 ('K490-002', 2, 'records', 32), ('K490-002', 8, 'records', 32),
                 ('K490-002', 8, None, RUNNING), ('K490-002', 8, 'dropped', RUNNING),
                 ('K490-002', RUNNING, None, RUNNING), (0x01CB, 1, None, 4)]
        for kind, mode, sent, back in cases:
            r = self.add(type=kind, state={'mode': mode, 'drop_after': 1})
            if sent in ('raw', 'dropped'):
                self.native(r, 0x81)
                s = self.stream(r, 0x829E, [b'one'], end=False)
                if sent == 'dropped':
                    self.assertFalse(s.send(b'two'))
                else:
                    self.assertTrue(s.terminate())
            elif sent == 'records':
                self.command('set %s {"state": {"drop_after": null}}' % r.name)
                self.stream(r, 0x829D, records)
            self.assertTrue(self.until(lambda: all(d['ended'] != 'open'
                                                   for d in self.downloads(r))))
            self.assertEqual(self.native(r, 0x13), b'\x00')
            self.assertTrue(self.settled(r, back, 1), (mode, sent, r.state))
            self.assertEqual(r.advertised_socket, SOCKET[back])
        self.assertEqual(self.errors(), [])

    def test_a_router_comes_back_running_on_its_running_socket(self):
        cases = [({'state': {'mode': 1}}, 0x829D, 0x4001),
                 ({'type': 0x01CB, 'state': {'mode': 1}}, 0x829D, 0x4000),
                 ({'type': 0x01CB, 'socket': 0x829D}, 0x829D, 0x829D),   # as described
                 ({'socket': 0x4123}, 0x4123, 0x4123)]
        for desc, first, back in cases:
            r = self.add(**desc)
            self.assertEqual(r.advertised_socket, first)
            self.assertEqual(self.native(r, 0x13), b'\x00')
            self.assertTrue(self.until(lambda: r.restarts == 1 and not r.modes.silent()))
            self.assertEqual(self.advertised_socket(), back, desc)

    def test_records_not_followed_by_0x13_settle_into_running(self):
        r = self.add(state={'mode': 1, 'settle_ms': 50})
        self.stream(r, 0x829D, [record(pattern(100))])
        self.assertTrue(self.settled(r, RUNNING, 1))
        self.assertEqual(self.advertised_socket(), 0x4001)

    def test_never_back_stays_silent_for_good(self):
        r = self.add(state={'never_back': True})
        r.sap_interval = 0.05
        r._schedule_sap()
        self.assertEqual(self.native(r, 28), b'\x00')
        self.assertTrue(self.until(lambda: r.restarts == 1))
        time.sleep(0.2)
        self.client.inbox.clear()
        self.client.send(r.station.address(ipx.SOCKET_SAP), sap.query(), ipx.SOCKET_SAP)
        self.assertIsNone(self.native(r, 36, 0.3))
        self.assertTrue(self.client.quiet(0.2))      # no advertisement either
        self.assertFalse(SpxClient(self.client, r.station.address(0x829D), tries=1).connect())

    def test_busy_polls_answer_mode_4_after_each_restart(self):
        r = self.add(profile=NO_PROM, state={'busy_polls': 3})
        self.assertEqual(self.native(r, 36), bytes([INDEX[RUNNING]]))   # not before a restart
        self.assertEqual(self.native(r, 28), b'\x00')
        self.assertTrue(self.settled(r, 8, 1))
        got = [self.native(r, 36) for _ in range(5)]
        self.assertEqual(got, [bytes([BUSY])] * 3 + [bytes([INDEX[8]])] * 2)

    def test_back_mode_is_the_mode_every_restart_enters(self):
        r = self.add(profile=NO_PROM, state={'back_mode': 16})
        self.assertEqual(self.native(r, 28), b'\x00')
        self.assertTrue(self.settled(r, 16, 1))
        self.assertEqual((r.advertised_socket, self.native(r, 36)), (0x829E, bytes([INDEX[16]])))

    def test_abort_close_answers_the_terminate_with_an_abort_and_counts_the_stream(self):
        r = self.add(state={'mode': 8, 'abort_close': True})
        self.native(r, 0x81)
        s = self.stream(r, 0x829E, [pattern(534)], end=False)
        self.assertFalse(s.terminate())   # its repeats are not answered either
        self.assertEqual(self.downloads(r)[0]['ended'], 'aborted')
        self.assertEqual(self.native(r, 0x13), b'\x00')
        self.assertTrue(self.settled(r, 16, 1))

    def test_drop_after_cuts_the_stream_silently(self):
        r = self.add(state={'mode': 8, 'drop_after': 2})
        self.native(r, 0x81)
        s = self.stream(r, 0x829E, [b'a', b'b'], end=False)
        self.assertFalse(s.send(b'c'))
        d = self.downloads(r)[0]
        self.assertEqual((d['messages'], d['bytes'], d['ended']), ('2', '2', 'dropped'))
        self.assertEqual(self.errors(), [])

    def test_data_after_the_terminate_is_a_violation(self):
        r = self.add(state={'mode': 16})
        self.native(r, 0x81)
        s = self.stream(r, 0x829E, [b'a'])
        s.send_unchecked(b'late')
        self.assertTrue(self.until(lambda: self.errors()))
        self.assertEqual(self.errors(),
                         ['%s: data after the terminate on 829E (transfer 1, sequence 2)' % r.name])

    def test_a_stream_the_console_stops_stays_as_it_came(self):
        r = self.add(state={'mode': 8})
        self.native(r, 0x81)
        self.stream(r, 0x829E, [b'a', b'b'], end=False)
        time.sleep(0.1)
        d = self.downloads(r)[0]
        self.assertEqual((d['messages'], d['ended'], r.state['mode']), ('2', 'open', 8))
        self.assertEqual(self.native(r, 0x13), b'\x00')   # the restart ends it
        self.assertTrue(self.settled(r, RUNNING, 1))
        self.assertEqual(self.downloads(r)[0]['ended'], 'lost')
        self.assertEqual(self.errors(), [])

    def test_unanswered_or_refused_requests_change_nothing(self):
        cases = [(RUNNING, {'kind': 'silence', 'service': 'native', 'pdu': '36'}, None, 36, None),
                 (RUNNING, None, {'refuse': [28]}, 28, b'\x01'),
                 (16, {'kind': 'drop', 'service': 'native', 'pdu': '19'}, None, 0x13, None),
                 (16, None, {'refuse': [19]}, 0x13, b'\x01'),
                 (8, {'kind': 'silence', 'service': 'native', 'pdu': '129'}, None, 0x81, None)]
        for mode, fault, state, code, answer in cases:
            r = self.add(state=dict(state or {}, mode=mode))
            if fault:
                self.sim.add_fault(r.name, fault)
            self.assertEqual(self.native(r, code, 0.2), answer, code)
            self.assertEqual((r.modes.mode, r.restarts, r.downloads.armed), (mode, 0, False))
            self.assertEqual(self.native(r, 36, 0.2), None if code == 36 else bytes([INDEX[mode]]))

    def test_restart_settings_are_checked(self):
        r = self.add()
        for bad in ('{"busy_polls": -1}', '{"never_back": 1}', '{"drop_after": "x"}',
                    '{"settle_ms": -5}', '{"mode": null}', '{"refuse": 19}'):
            out = self.command('set %s {"state": %s}' % (r.name, bad))
            self.assertTrue(out[0].startswith('err state '), (bad, out))
        self.assertEqual(self.command('set %s {"state": {"back_mode": "0x10", "drop_after": 3}}'
                                      % r.name), ['ok'])
        state = json.loads(self.command('state %s' % r.name)[0][3:])
        self.assertEqual((state['back_mode'], state['drop_after']), (16, 3))
        with self.assertRaises(ValueError):
            self.add(state={'busy_polls': 'many'})


if __name__ == '__main__':
    unittest.main()
