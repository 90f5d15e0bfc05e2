import unittest

from helpers import FIXTURES  # noqa: F401
from ktwsim import password, snmp_agent as sa

SYS_DESCR = (1, 3, 6, 1, 2, 1, 1, 1, 0)
SYS_NAME = (1, 3, 6, 1, 2, 1, 1, 5, 0)


class AgentTest(unittest.TestCase):
    def setUp(self):
        self.tree = sa.MibTree()
        self.tree.define(SYS_DESCR, 'octets', 'router')
        self.tree.define((1, 3, 6, 1, 2, 1, 1, 3, 0), 'timeticks', getter=lambda: 1234)
        self.tree.define(SYS_NAME, 'octets', 'R1', writable=True)
        self.tree.define((1, 3, 6, 1, 2, 1, 2, 1, 0), 'integer', 1)
        self.tree.define((1, 3, 6, 1, 2, 1, 4, 20, 1, 1, 10, 0, 0, 1), 'ipaddress', bytes([10, 0, 0, 1]))
        self.tree.define((1, 3, 6, 1, 4, 1, 26490, 1, 7, 1, 0), 'integer', 5, writable=True)
        self.communities = {'public': 'read', 'private': 'write'}
        self.users = {'root': 'pw'}
        self.agent = sa.Agent(self.tree, sa.community_access(lambda: self.communities,
                                                             lambda: self.users))

    def ask(self, pdu, oids, community=b'public', values=None, rid=99):
        vbs = [(o, 'null', None) for o in oids] if values is None else [
            (o, k, v) for o, (k, v) in zip(oids, values)]
        req = sa.decode(sa.encode(community, pdu, rid, 0, 0, vbs))
        self.assertIsNotNone(req)
        resp = self.agent.answer(req)
        return sa.decode(resp.encode()) if resp else None

    def test_get_answers_values_with_the_request_id(self):
        r = self.ask(sa.GET, [SYS_DESCR, (1, 3, 6, 1, 2, 1, 1, 3, 0)], rid=-5)
        self.assertEqual(r.pdu_type, sa.RESPONSE)
        self.assertEqual(r.request_id, -5)
        self.assertEqual((r.error_status, r.error_index), (0, 0))
        self.assertEqual(r.varbinds, [(SYS_DESCR, 'octets', b'router'),
                                      ((1, 3, 6, 1, 2, 1, 1, 3, 0), 'timeticks', 1234)])

    def test_get_of_an_unknown_object_is_nosuchname_at_its_index(self):
        r = self.ask(sa.GET, [SYS_DESCR, (1, 3, 6, 1, 2, 1, 1, 99, 0)])
        self.assertEqual((r.error_status, r.error_index), (sa.NO_SUCH_NAME, 2))
        self.assertEqual([v[0] for v in r.varbinds], [SYS_DESCR, (1, 3, 6, 1, 2, 1, 1, 99, 0)])

    def test_getnext_walk_is_strictly_increasing_and_ends_with_nosuchname(self):
        oid, seen = (1, 3), []
        while True:
            r = self.ask(sa.GETNEXT, [oid])
            if r.error_status:
                self.assertEqual((r.error_status, r.error_index), (sa.NO_SUCH_NAME, 1))
                break
            nxt = r.varbinds[0][0]
            self.assertGreater(nxt, oid)
            seen.append(nxt)
            oid = nxt
        self.assertEqual(seen, [o for o, _ in self.tree.items()])

    def test_getnext_from_inside_a_table_column(self):
        r = self.ask(sa.GETNEXT, [(1, 3, 6, 1, 2, 1, 4, 20, 1, 1)])
        self.assertEqual(r.varbinds[0], ((1, 3, 6, 1, 2, 1, 4, 20, 1, 1, 10, 0, 0, 1), 'ipaddress',
                                         bytes([10, 0, 0, 1])))

    def test_set_with_a_write_community(self):
        r = self.ask(sa.SET, [SYS_NAME], b'private', [('octets', b'New')])
        self.assertEqual(r.error_status, 0)
        self.assertEqual(self.tree.get(SYS_NAME).value, b'New')

    def test_set_errors_change_nothing(self):
        cases = [([SYS_NAME, SYS_DESCR], [('octets', b'X'), ('octets', b'Y')], sa.NO_SUCH_NAME, 2),
                 ([SYS_NAME], [('integer', 3)], sa.BAD_VALUE, 1),
                 ([(1, 3, 6, 1, 9)], [('integer', 3)], sa.NO_SUCH_NAME, 1)]
        for oids, values, status, index in cases:
            r = self.ask(sa.SET, oids, b'private', values)
            self.assertEqual((r.error_status, r.error_index), (status, index))
            self.assertEqual(self.tree.get(SYS_NAME).value, b'R1')

    def test_logins_refused_with_error_status_16(self):
        good = password.make_credentials('root', 'pw', 77)
        cases = [(sa.GET, b'nobody', 16), (sa.SET, b'public', 16),
                 (sa.GET, password.make_credentials('root', 'wrong', 77), 16),
                 (sa.GET, password.make_credentials('guest', 'pw', 1), 16),
                 (sa.GET, good, 0), (sa.SET, good, 0), (sa.GET, b'public', 0)]
        for pdu, community, status in cases:
            values = [('octets', b'R1')] if pdu == sa.SET else None
            r = self.ask(pdu, [SYS_NAME], community, values)
            self.assertEqual(r.error_status, status, community)
            self.assertEqual(r.pdu_type, sa.RESPONSE)
            self.assertEqual(r.community, community)
            if status:
                self.assertEqual(r.error_index, 0)

    def test_reply_past_546_bytes_is_toobig(self):
        self.tree.define((1, 3, 6, 1, 4, 1, 26490, 9, 1, 0), 'octets', b'x' * 200)
        oid = (1, 3, 6, 1, 4, 1, 26490, 9, 1, 0)
        r = self.ask(sa.GET, [oid, oid])
        self.assertEqual(r.error_status, 0)
        r = self.ask(sa.GET, [oid, oid, oid])
        self.assertEqual((r.error_status, r.error_index), (sa.TOO_BIG, 0))
        self.assertEqual(r.varbinds, [(oid, 'null', None)] * 3)

    def test_no_answer_to_other_versions_traps_or_responses(self):
        req = sa.decode(sa.encode(b'public', sa.GET, 1, 0, 0, [], version=1))
        self.assertIsNone(self.agent.answer(req))
        req = sa.decode(sa.encode(b'public', sa.RESPONSE, 1, 0, 0, []))
        self.assertIsNone(self.agent.answer(req))

    def test_undecodable_messages(self):
        good = sa.encode(b'public', sa.GET, 1, 0, 0, [(SYS_DESCR, 'null', None)])
        for raw in (b'', good[:-1], good + b'\0', b'\x31' + good[1:], bytes(20)):
            self.assertIsNone(sa.decode(raw), raw.hex())

    def test_value_kinds_round_trip(self):
        cases = [('integer', -1), ('integer', 0x7FFFFFFF), ('counter', 0xFFFFFFFF), ('gauge', 5),
                 ('timeticks', 0), ('octets', b'\x00\xff'), ('oid', (1, 3, 6, 65535)),
                 ('ipaddress', b'\x01\x02\x03\x04'), ('opaque', b'zz'), ('null', None)]
        for kind, value in cases:
            raw = sa.encode(b'c', sa.RESPONSE, 1, 0, 0, [((1, 3), kind, value)])
            self.assertEqual(sa.decode(raw).varbinds, [((1, 3), kind, value)])


if __name__ == '__main__':
    unittest.main()
