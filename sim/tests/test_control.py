import json
import os
import subprocess
import sys
import unittest

from helpers import SimTestCase, private_settings
from ktwsim import control, ipx, snmp_agent as sa

SIM_DIR = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))


class ControlTest(SimTestCase):
    def setUp(self):
        super().setUp()
        self.ctl = control.Control(self.sim)

    def ok(self, line):
        out = self.ctl.handle(line)
        self.assertTrue(out and out[0].startswith('ok'), out)
        return out

    def test_add_reports_the_address(self):
        out = self.ok('add {"name": "R9", "type": "0x0752", "network": "0000ABCD", "sap_interval": 0}')
        name, typ, net, node, port, sock = out[0].split()[1:]
        r = self.sim.get('R9')
        self.assertEqual((name, typ, net, sock), ('R9', '0x0752', '0000ABCD', '0x4001'))
        self.assertEqual(node, r.station.node.hex().upper())
        self.assertEqual(int(port), r.station.port)
        self.assertEqual(self.ok('list'), ['ok 1', out[0][3:]])

    def test_a_node_chooses_address_and_port(self):
        port = __import__('helpers').free_udp_port()
        node = '%04X7F000002' % port
        out = self.ok('add {"name": "N1", "node": "%s", "sap_interval": 0}' % node)
        self.assertEqual(out[0].split()[4:6], [node, str(port)])
        r = self.sim.get('N1')
        self.client.snmp(r, sa.GET, ['1.3.6.1.2.1.1.5.0'])
        self.assertEqual(self.snmp_reply().varbinds[0][2], b'N1')

    def test_a_refused_description_leaves_its_port_free(self):
        port = __import__('helpers').free_udp_port()
        out = self.ctl.handle('add {"name": "Z", "port": %d, "routes": [{"hops": 1}]}' % port)
        self.assertTrue(out[0].startswith('err'), out)
        self.ok('add {"name": "Z", "port": %d, "sap_interval": 0}' % port)

    def test_errors_are_answered_not_raised(self):
        for line in ('frobnicate', 'add {bad json', 'add {"name": "X", "type": "0x1234"}', 'add [1]',
                     'add {"name": ""}', 'object R1 1.3 integer x', 'record', 'load /nonexistent',
                     'get NOBODY 1.3', 'fault R1 {"kind": "nope"}', 'set R1 {"colour": 1}'):
            out = self.ctl.handle(line)
            self.assertEqual(len(out), 1)
            self.assertTrue(out[0].startswith('err '), (line, out))

    def test_objects_state_and_faults(self):
        self.add(name='R1')
        self.ok('object R1 1.3.6.1.4.1.26490.1.7.1.0 integer 42 rw')
        self.assertEqual(self.ok('get R1 1.3.6.1.4.1.26490.1.7.1.0'), ['ok integer 42'])
        self.assertTrue(self.sim.get('R1').tree.get('1.3.6.1.4.1.26490.1.7.1.0').writable)
        self.ok('object R1 1.3.6.1.4.1.26490.1.1.0 octets hex:00FF')
        self.assertEqual(self.ok('get R1 1.3.6.1.4.1.26490.1.1.0'), ['ok octets hex:00FF'])
        self.ok('set R1 {"state": {"mode": 4}, "hops": 16}')
        self.assertEqual(json.loads(self.ok('state R1')[0][3:]), {'mode': 4})
        self.assertEqual(self.sim.get('R1').hops, 16)
        self.ok('fault R1 {"kind": "drop", "count": 1, "service": "snmp"}')
        self.assertEqual(json.loads(self.ok('faults R1')[0][3:])[0]['kind'], 'drop')
        self.ok('clear-faults R1')
        self.assertEqual(self.ok('faults R1'), ['ok []'])

    def test_record_lines(self):
        r = self.add(name='R1')
        self.client.snmp(r, sa.GET, ['1.3.6.1.2.1.1.5.0'], request_id=77)
        self.snmp_reply()
        out = self.ok('record R1 snmp')
        self.assertEqual(out[0], 'ok 2')
        rx = dict(w.split('=', 1) for w in out[1].split()[4:])
        self.assertEqual(out[1].split()[1:3], ['rx', 'snmp'])
        self.assertEqual((rx['pdu'], rx['id'], rx['oids'], rx['socket']), ('get', '77', '1.3.6.1.2.1.1.5.0', '900F'))
        self.assertEqual(rx['peer'], repr(self.client.station.address(0x4001)))
        first = int(out[2].split()[0])
        self.assertEqual(len(self.ok('record R1 from %d' % first)), 2)
        self.ok('clear-record R1')
        self.assertEqual(self.ok('record R1'), ['ok 0'])

    def test_hold_and_release(self):
        r = self.add(name='R1')
        self.ok('fault R1 {"kind": "hold"}')
        self.client.snmp(r, sa.GET, ['1.3.6.1.2.1.1.5.0'])
        self.assertTrue(self.client.quiet(0.1))
        self.assertEqual(self.ok('release R1'), ['ok 1'])
        self.assertEqual(self.snmp_reply().error_status, 0)


class ProcessTest(unittest.TestCase):
    def test_program_serves_commands_on_standard_input(self):
        env = dict(os.environ, KTW_IPX_SEGMENT_PORT=str(private_settings().segment_port))
        desc = json.dumps({'name': 'P1', 'type': 'K490-001', 'sap_interval': 0})
        p = subprocess.run([sys.executable, '-m', 'ktwsim', '--router', desc],
                           input='list\nping\nquit\n', capture_output=True, text=True, cwd=SIM_DIR,
                           env=env, timeout=60)
        self.assertEqual(p.returncode, 0, p.stderr)
        lines = p.stdout.splitlines()
        self.assertTrue(lines[0].startswith('P1 0x056B 00000001 '), lines)
        self.assertEqual(lines[1], 'ready %s' % env['KTW_IPX_SEGMENT_PORT'])
        self.assertEqual(lines[2], 'ok 1')
        self.assertEqual(lines[4:], ['ok', 'ok'])

    def test_bad_description_ends_the_program(self):
        p = subprocess.run([sys.executable, '-m', 'ktwsim', '--router', '{"type": "K490-001"}'],
                           input='', capture_output=True, text=True, cwd=SIM_DIR, timeout=60)
        self.assertEqual(p.returncode, 2)
        self.assertIn('k490sim:', p.stderr)


if __name__ == '__main__':
    unittest.main()
