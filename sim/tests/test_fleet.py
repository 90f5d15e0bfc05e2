import gc
import json
import os
import socket
import subprocess
import sys
import unittest

from helpers import SimTestCase, private_settings
from ktwsim import control, fleet, ipx, sap

SIM_DIR = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
BROADCAST_SAP = ipx.Address(bytes(4), ipx.BROADCAST_NODE, ipx.SOCKET_SAP)


class GenerateTest(unittest.TestCase):
    def test_profiles(self):
        cases = [
            ({'count': 3}, ['FLEET-0001', 'FLEET-0002', 'FLEET-0003'], ['K490-001', 'K490-002', 'K490-011']),
            ({'count': 2, 'name': 'BR-##-X', 'first': 9}, ['BR-09-X', 'BR-10-X'], ['K490-001', 'K490-002']),
            ({'count': 2, 'name': 'SITE', 'types': ['0x01CB']}, ['SITE1', 'SITE2'], ['0x01CB', '0x01CB']),
        ]
        for profile, names, types in cases:
            with self.subTest(profile=profile):
                descs = fleet.generate(profile)
                self.assertEqual([d['name'] for d in descs], names)
                self.assertEqual([d['type'] for d in descs], types)

    def test_every_generation_networks_and_spread(self):
        nets = [{'network': '0000000A', 'hops': 2, 'ticks': 5}, {'network': '0000000B'}]
        descs = fleet.generate({'count': 9, 'networks': nets, 'spread_ms': 2.5, 'socket': '0x4001',
                                'sap_interval': 10})
        self.assertEqual(sorted(d['type'] for d in descs), sorted(fleet.ALL_TYPES))
        self.assertEqual(descs[2]['network'], '0000000A')
        self.assertEqual(descs[2]['routes'], [{'network': '0000000A', 'hops': 2, 'ticks': 5}])
        self.assertEqual(descs[3]['routes'], [{'network': '0000000B', 'hops': 1, 'ticks': 2}])
        self.assertEqual([d['answer_delay_ms'] for d in descs[:3]], [0, 2.5, 5.0])
        self.assertEqual({(d['socket'], d['sap_interval']) for d in descs}, {('0x4001', 10)})

    def test_bad_profiles(self):
        for profile in [[], {}, {'count': 0}, {'count': fleet.MAX_COUNT + 1}, {'count': 1, 'colour': 1},
                        {'count': 1, 'types': ['0x1234']}, {'count': 1, 'types': []},
                        {'count': 1, 'networks': [{'network': 'XYZ'}]}, {'count': 1, 'spread_ms': -1}]:
            with self.subTest(profile=profile):
                with self.assertRaises((ValueError, KeyError, TypeError)):
                    fleet.generate(profile)


class FleetTest(SimTestCase):
    def setUp(self):
        super().setUp()
        self.ctl = control.Control(self.sim)

    def ok(self, line):
        out = self.ctl.handle(line)
        self.assertTrue(out and out[0].startswith('ok'), out)
        return out

    def entries(self, packets):
        return [e for p in packets for e in sap.parse_response(p.data)[1]]

    def query(self):
        self.client.send(BROADCAST_SAP, sap.query(), ipx.SOCKET_SAP)

    def test_a_thousand_routers_answer_one_query(self):
        self.client.station.unicast.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 20)
        out = self.ok('generate {"count": 1000, "sap_interval": 0, "spread_ms": 0.5}')
        self.assertEqual(out[0], 'ok 1000')
        self.query()
        heard = set()
        for _ in range(2000):
            got = self.client.wait(2.0)
            if not got:
                break
            heard.update(e['name'] for e in self.entries(got))
            if len(heard) == 1000:
                break
        self.assertEqual(len(heard), 1000)

    def test_answers_keep_their_schedule_through_the_consoles_queries(self):
        # The console's start-up asks for the maker's four types, then for all types. Handing
        # one query to 1,000 routers takes the simulator several milliseconds: the answers that
        # fall due meanwhile leave then, each close to its delay (0.5 ms apart), and a full
        # garbage collection (which stops the simulator) is short enough not to hold them
        # back for a burst.
        self.client.station.unicast.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 8 << 20)
        self.ok('generate {"count": 1000, "types": ["K490-001", "K490-002", "K490-011", "K490-012"], '
                '"sap_interval": 0, "spread_ms": 0.5}')
        for wanted in (0x056B, 0x056A, 0x0752, 0x0751, sap.ALL_TYPES):
            self.client.send(BROADCAST_SAP, bytes([0, 1, wanted >> 8, wanted & 0xFF]), ipx.SOCKET_SAP)
        answers = 0
        while answers < 2000:
            got = self.client.wait(2.0)
            if not got:
                break
            answers += len(got)
            if answers == 500:
                gc.collect()  # a full collection while the answers leave, as one may come
        self.assertEqual(answers, 2000)
        with self.sim.lock:
            records = [[e for e in self.sim.get('FLEET-%04d' % i).record if e['service'] == 'sap']
                       for i in range(1, 1001)]
        # Each router's answer to the query of all types: its last query and answer.
        received = [[e for e in r if e['dir'] == 'rx'][-1] for r in records]
        answered = [[e for e in r if e['dir'] == 'tx'][-1] for r in records]
        start, handed = received[0], received[-1]
        due = [received[i]['t'] + i * 0.0005 for i in range(1000)]  # each counts from its own query
        late = [(answered[i]['t'] - due[i]) * 1000 for i in range(1000)]
        due_early = [i for i in range(1000) if due[i] < handed['t'] - 0.002]
        self.assertTrue(due_early, 'the query was handed out in %.1f ms' % ((handed['t'] - start['t']) * 1000))
        for i in due_early:
            self.assertLess(answered[i]['n'], handed['n'], 'router %d answered after the handout' % (i + 1))
        first = sorted(late[:20])
        self.assertLess(first[10], 2.0, 'the first answers left late by %s ms' % ['%.1f' % x for x in late[:20]])
        worst = max(range(1000), key=lambda i: late[i])
        self.assertLess(late[worst], 50.0, 'router %d answered %.0f ms late' % (worst + 1, late[worst]))

    def test_a_failed_fleet_adds_no_router(self):
        self.ok('add {"name": "FLEET-0003", "sap_interval": 0}')
        for profile in ['{"count": 5, "sap_interval": 0}',                    # a name is taken
                        '{"count": 12, "name": "%s#", "sap_interval": 0}' % ('N' * 46)]:  # 48 letters
            with self.subTest(profile=profile):
                self.assertTrue(self.ctl.handle('generate ' + profile)[0].startswith('err'))
                self.assertEqual(list(self.sim.routers), ['FLEET-0003'])

    def test_spread_answers_come_in_order(self):
        self.ok('generate {"count": 5, "sap_interval": 0, "spread_ms": 20}')
        self.query()
        names = [e['name'] for e in self.entries(self.client.wait(1.0, 5))]
        self.assertEqual(names, ['FLEET-%04d' % i for i in range(1, 6)])

    def test_an_advertising_router_announces_itself_on_add(self):
        self.ok('add {"name": "QUIET", "sap_interval": 0}')
        self.assertTrue(self.client.quiet())
        self.ok('add {"name": "LOUD", "sap_interval": 60}')
        got = self.client.wait(1.0)
        self.assertEqual([(e['name'], e['hops']) for e in self.entries(got)], [('LOUD', 1)])
        self.assertEqual(got[0].dst.node, ipx.BROADCAST_NODE)

    def test_advertise_all_skips_silent_routers(self):
        self.ok('generate {"count": 3, "sap_interval": 0, "spread_ms": 10}')
        self.sim.get('FLEET-0002').modes.silent_until = float('inf')  # down, or restarting
        self.assertEqual(self.ok('advertise-all'), ['ok 2'])
        names = [e['name'] for e in self.entries(self.client.wait(1.0, 3))]
        self.assertEqual(names, ['FLEET-0001', 'FLEET-0003'])


class ProcessTest(unittest.TestCase):
    def test_generate_option(self):
        env = dict(os.environ, KTW_IPX_SEGMENT_PORT=str(private_settings().segment_port))
        p = subprocess.run([sys.executable, '-m', 'ktwsim', '--generate',
                            '{"count": 2, "name": "G#", "types": ["K490-012"], "sap_interval": 0}'],
                           input='quit\n', capture_output=True, text=True, cwd=SIM_DIR, env=env,
                           timeout=60)
        self.assertEqual(p.returncode, 0, p.stderr)
        lines = p.stdout.splitlines()
        self.assertEqual([l.split()[:2] for l in lines[:2]], [['G1', '0x0752'], ['G2', '0x0752']])
        self.assertEqual(lines[2:], ['ready %s' % env['KTW_IPX_SEGMENT_PORT'], 'ok'])


if __name__ == '__main__':
    unittest.main()
