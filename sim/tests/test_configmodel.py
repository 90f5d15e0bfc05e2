"""The configuration model: the CONFIG a router gets when its description has none, root's
password following [Security] AdminPass, the clears of the configuration and the user list,
and the store faults of the file service."""
import os
import sys
import unittest

sys.path.insert(0, os.path.normpath(os.path.dirname(__file__)))

from helpers import SimTestCase  # noqa: E402
from test_fileservice import FakeConn, login_message  # noqa: E402

from ktwsim import configmodel, constants, faults, password, snmp_agent  # noqa: E402


def sections(router, name='CONFIG'):
    doc = router.files.store.get(name)
    return {h: dict(kv for kv in lines if kv[1] is not None) for h, lines in doc.sections}


class Session:
    """A file-service session on the router's own service."""

    def __init__(self, router):
        self.service = router.files
        self.conn = FakeConn()
        self.service.on_connect(self.conn)

    def msg(self, data):
        if isinstance(data, str):
            data = data.encode('cp1252') + b'\0'
        self.service.on_message(self.conn, data, 0, 0x50)
        return self.conn.replies()

    def login(self, pw):
        return self.msg(login_message('root', pw))

    def store(self, name, text):
        raw = text.encode('cp1252')
        out = self.msg('STOR APP %s' % name)
        if self.conn.aborted or not out or not out[-1].startswith('+'):
            return out
        return out + self.msg('SIZE %d' % len(raw)) + self.msg(raw)


class ModelTest(SimTestCase):
    def test_each_generation_and_medium_gets_its_sections(self):
        cases = [  # type, frame sections present, frame sections absent, ports
            ('K490-002', ['[Ethernet:IPX_8023]', '[Ethernet:IP]'], ['[Token_Ring:IPX_8022]', '[Token_Ring:SR]'], 4),
            ('K490-001', ['[Token_Ring:IPX_8022]', '[Token_Ring:SR]', '[Token_Ring:IP]'], ['[Ethernet:IPX_8023]'], 4),
            ('K490-011', ['[Token_Ring:IPX_SNAP]'], ['[Ethernet:IPX_ETHERII]'], 8),
            ('K490-012', ['[Ethernet:IPX_ETHERII]'], ['[Token_Ring:IPX_SNAP]'], 8),
        ]
        for model, present, absent, ports in cases:
            with self.subTest(model=model):
                r = self.add(type=model)
                s = sections(r)
                self.assertEqual(s['[System]']['Name'], r.name)
                for h in present + ['[Diagnostics]', '[Security]', '[Serial*]']:
                    self.assertIn(h, s)
                for h in absent:
                    self.assertNotIn(h, s)
                serial = sorted(h for h in s if h.startswith('[Serial') and h[7].isdigit())
                self.assertEqual(len(serial), ports)
                self.assertEqual(s['[Serial1]']['Name'], 'Port1')

    def test_a_described_document_and_the_first_generation_get_no_model(self):
        given = self.add(files={'CONFIG': '[System]\r\nName=GIVEN\r\n'})
        self.assertEqual(sections(given), {'[System]': {'Name': 'GIVEN'}})
        first = self.add(type='0x01CC')
        self.assertEqual(sections(first), {})

    def test_a_disabled_port_is_off_in_the_model(self):
        r = self.add(profile={'ports': [{'name': 'Port 1', 'state': 1, 'user': ''},
                                        {'name': 'Port 2', 'state': 3, 'user': ''}]})
        s = sections(r)
        self.assertEqual(s['[Serial1]'].get('Enabled'), '0')
        self.assertNotIn('Enabled', s['[Serial2]'])


class AdminPassTest(SimTestCase):
    def test_root_follows_the_stored_admin_password(self):
        r = self.add(users={'root': 'secret'})
        self.assertEqual(password.password_from_text(configmodel.admin_pass(r)), 'secret')
        s = Session(r)
        self.assertEqual(s.login('secret')[-1], '!Logged in')
        self.assertEqual(s.store('CONFIG', '[Security]\r\nAdminPass=%s\r\n' % password.password_text('other', 7))[-1][:6], '+Saved')
        self.assertEqual(r.users['root'], 'other')
        # The other keys of the document stay; an empty value means no password.
        self.assertEqual(sections(r)['[System]']['Name'], r.name)
        s = Session(r)  # each upload its own connection, as the console makes them
        s.login('other')
        s.store('CONFIG', '[Security]\r\nAdminPass=\r\n')
        self.assertEqual(r.users['root'], '')
        # A value that is no password text is reported and changes nothing.
        s = Session(r)
        s.login('')
        s.store('CONFIG', '[Security]\r\nAdminPass=not a password\r\n')
        self.assertEqual(r.users['root'], '')
        self.assertTrue(any('AdminPass is no scrambled password text' in e for e in self.sim.errors))

    def test_a_router_without_password_models_an_empty_one(self):
        r = self.add()
        self.assertEqual(configmodel.admin_pass(r), '')
        self.assertEqual(r.users['root'], '')


class ClearTest(SimTestCase):
    def set(self, r, oid, value):
        block = password.make_credentials('root', r.users['root'], 99)
        self.client.snmp(r, snmp_agent.SET, [oid], community=block, values=[('integer', value)])
        return self.snmp_reply()

    def test_the_clears_empty_their_documents(self):
        ent = constants.get().enterprise_oid
        r = self.add(users={'root': 'secret'}, files={'USERS': '[Users]\r\nbob=/di\r\n'})
        # 1 is no clear.
        self.assertEqual(self.set(r, ent + (1, 11, 16, 0), 1).error_status, 0)
        self.assertIn('[System]', sections(r))
        self.assertEqual(self.set(r, ent + (1, 5, 8, 0), 2).error_status, 0)
        self.assertEqual(sections(r, 'USERS'), {})
        self.assertIn('[System]', sections(r))
        self.assertEqual(self.set(r, ent + (1, 11, 16, 0), 2).error_status, 0)
        self.assertEqual(sections(r), {})
        self.assertEqual(r.users['root'], '')


class StoreFaultTest(SimTestCase):
    def test_refuse_store_answers_and_stores_nothing(self):
        r = self.add()
        r.plan.add(faults.Fault('refuse_store', service='sftp', count=1))
        s = Session(r)
        s.login('')
        self.assertEqual(s.store('CONFIG', '[System]\r\nName=NEW\r\n'), ['-Cannot store CONFIG'])
        self.assertEqual(sections(r)['[System]']['Name'], r.name)
        self.assertEqual(s.store('CONFIG', '[System]\r\nName=NEW\r\n')[-1][:6], '+Saved')  # used up
        self.assertEqual(sections(r)['[System]']['Name'], 'NEW')

    def test_drop_store_cuts_the_connection_after_its_chunks(self):
        r = self.add()
        r.plan.add(faults.Fault('drop_store', service='sftp', after=1))
        s = Session(r)
        s.login('')
        self.assertEqual(s.store('CONFIG', '[System]\r\nName=ONE\r\n')[-1][:6], '+Saved')
        self.assertEqual(s.store('CONFIG', '[DialIn]\r\nTimeout=9\r\n'), [])
        self.assertTrue(s.conn.aborted)
        self.assertEqual(sections(r)['[System]']['Name'], 'ONE')
        self.assertEqual(sections(r)['[DialIn]']['Timeout'], '5')


if __name__ == '__main__':
    unittest.main()
