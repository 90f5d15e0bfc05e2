"""The file service: log-in, retrieve, store by appended chunks, delete, faults, the store's
parser and merge."""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.normpath(os.path.join(os.path.dirname(__file__), '..')))

from ktwsim import faults, fileservice, password  # noqa: E402


class FakeConn:
    def __init__(self):
        self.sent = []
        self.service_state = {}
        self.aborted = False
        self.terminated = False

    def send(self, data, dt=0, eom=True):
        assert len(data) <= fileservice.MAX_MESSAGE
        self.sent.append(bytes(data))
        return True

    def abort(self):
        self.aborted = True

    def close(self):
        self.terminated = True

    def replies(self):
        out = [m.rstrip(b'\0').decode('cp1252') for m in self.sent]
        self.sent = []
        return out


class FakeRouter:
    def __init__(self, users=None):
        self.users = users if users is not None else {'root': 'secret'}
        self.plan = faults.FaultPlan()
        self.notes = []

    def note(self, text):
        self.notes.append(text)


def login_message(user, pw, seed=0x1234):
    return b'USER ' + user.encode() + b'\0PASS ' + password.password_text(pw, seed).encode() + b'\0'


class Session:
    def __init__(self, router=None, store=None, space=fileservice.DEFAULT_SPACE):
        self.router = router or FakeRouter()
        self.service = fileservice.FileService(self.router, store, space)
        self.conn = FakeConn()
        self.service.on_connect(self.conn)

    def msg(self, data):
        if isinstance(data, str):
            data = data.encode('cp1252') + b'\0'
        self.service.on_message(self.conn, data, 0, 0x50)
        return self.conn.replies()

    def login(self, user='root', pw='secret'):
        return self.msg(login_message(user, pw))

    def store(self, name, text):
        raw = text.encode('cp1252')
        out = self.msg('STOR APP %s' % name) + self.msg('SIZE %d' % len(raw))
        for i in range(0, max(1, len(raw)), 534):
            out += self.msg(raw[i:i + 534])
        return out

    def retrieve(self, name):
        size = self.msg('RETR %s' % name)
        data = b''
        self.service.on_message(self.conn, b'SEND\0', 0, 0x50)
        for m in self.conn.sent:
            data += m
        self.conn.sent = []
        return size, data


class LoginTest(unittest.TestCase):
    def test_greeting_then_logged_in(self):
        s = Session()
        self.assertEqual(s.conn.replies(), [])
        self.assertEqual(s.login(), ['+Korva SFTP Service', '+Password?', '!Logged in'])

    def test_refusals(self):
        cases = [('root', 'wrong', ['+Password?', '-Not logged in']),
                 ('nobody', 'secret', ['-Not logged in'])]
        for user, pw, expected in cases:
            s = Session()
            s.conn.replies()
            self.assertEqual(s.login(user, pw), ['+Korva SFTP Service'] + expected)
            self.assertEqual(s.msg('RETR CONFIG'), ['-Not logged in'])

    def test_refuse_login_fault(self):
        r = FakeRouter()
        r.plan.add(faults.Fault.from_dict({'kind': 'refuse_login', 'service': 'sftp', 'count': 1}))
        s = Session(r)
        s.conn.replies()
        self.assertEqual(s.login(), ['+Korva SFTP Service', '-Not logged in'])
        self.assertEqual(s.login(), ['+Password?', '!Logged in'])

    def test_empty_password(self):
        s = Session(FakeRouter({'root': ''}))
        s.conn.replies()
        self.assertEqual(s.login('root', ''), ['+Korva SFTP Service', '+Password?', '!Logged in'])


class TransferTest(unittest.TestCase):
    def setUp(self):
        self.s = Session()
        self.s.conn.replies()
        self.s.login()

    def test_store_in_chunks_merges_by_section_and_key(self):
        s = self.s
        self.assertEqual(s.store('CONFIG', '[System]\r\nName=R1\r\nContact=a\r\n'),
                         ['+Will append to file', '+ok, waiting for file', '+Saved 30 bytes'])
        # A later upload (its own connection) replaces values by section and key.
        later = Session(s.router, s.service.store)
        later.conn.replies()
        later.login()
        later.store('CONFIG', '[TCP/IP]\r\nAddress=10.0.0.1\r\n[system]\r\nContact=b\r\n')
        doc = s.service.store.get('config')
        self.assertEqual(doc.to_json(), [['[System]', [['Name', 'R1'], ['Contact', 'b']]],
                                         ['[TCP/IP]', [['Address', '10.0.0.1']]]])
        size, data = s.retrieve('CONFIG')
        self.assertEqual(size, [str(len(data))])
        self.assertEqual(data, b'[System]\r\nName=R1\r\nContact=b\r\n[TCP/IP]\r\nAddress=10.0.0.1\r\n')

    def test_repeated_keys_of_one_upload_are_a_list(self):
        s = self.s
        s.store('CONFIG', '[Ethernet:ETALK2]\r\nZone=a\r\nZone=b\r\n')
        s.store('CONFIG', '[Ethernet:ETALK2]\r\nZone=c\r\n')
        doc = s.service.store.get('CONFIG')
        self.assertEqual(doc.to_json(), [['[Ethernet:ETALK2]', [['Zone', 'a'], ['Zone', 'b'], ['Zone', 'c']]]])
        # A later upload replaces the first line of the key and adds the rest.
        later = Session(self.s.router, s.service.store)
        later.conn.replies()
        later.login()
        later.store('CONFIG', '[Ethernet:ETALK2]\r\nZone=x\r\nZone=y\r\n')
        self.assertEqual(doc.to_json(), [['[Ethernet:ETALK2]', [['Zone', 'x'], ['Zone', 'b'], ['Zone', 'c'],
                                                                ['Zone', 'y']]]])

    def test_chunk_split_inside_a_line_and_continuations(self):
        s = self.s
        s.store('ALL_USER', '[Users]\r\nbob=/di /do\r\nal')
        s.store('ALL_USER', 'ice=/di |\r\n /rt\r\n"a=b"=/sh\r\n')
        doc = s.service.store.get('ALL_USER')
        self.assertEqual(doc.to_json(), [['[Users]', [['bob', '/di /do'], ['alice', '/di |\r\n /rt'],
                                                      ['"a=b"', '/sh']]]])

    def test_empty_object_size_zero_and_stop(self):
        self.assertEqual(self.s.msg('RETR USERS'), ['0'])
        self.assertEqual(self.s.msg('STOP'), ['+ok, RETR aborted'])

    def test_large_object_in_messages_of_534(self):
        s = self.s
        text = '[Users]\r\n' + ''.join('user%03d=/di\r\n' % i for i in range(200))
        s.store('USERS', text)
        size, data = s.retrieve('USERS')
        self.assertEqual(int(size[0]), len(text))
        self.assertEqual(data.decode(), text)

    def test_kill_object_and_section(self):
        s = self.s
        s.store('ALL_USER', '[UserOptions]\r\nPWAttempts=3\r\n[Users]\r\nbob=/di\r\n')
        self.assertEqual(s.msg('KILL SECTION Users'), ['+Section Users deleted'])
        self.assertEqual(s.service.store.get('ALL_USER').text(), '[UserOptions]\r\nPWAttempts=3\r\n')
        self.assertEqual(s.msg('KILL Users'), ['+Users deleted'])
        self.assertEqual(s.service.store.get('USERS').text(), '')

    def test_retr_section_and_unknown_names(self):
        s = self.s
        s.store('CONFIG', '[System]\r\nName=R1\r\n[SNMP]\r\nTraps=1\r\n')
        self.assertEqual(s.msg('RETR SECTION SNMP'), [str(len('[SNMP]\r\nTraps=1\r\n'))])
        self.assertEqual(s.msg('RETR SECTION Nothing'), ['-Section Nothing not found'])
        self.assertEqual(s.msg('RETR NOSUCH'), ['-File NOSUCH not found'])

    def test_size_beyond_space(self):
        s = Session(space=100)
        s.conn.replies()
        s.login()
        self.assertEqual(s.msg('STOR APP CONFIG'), ['+Will append to file'])
        self.assertEqual(s.msg('SIZE 101'), ['-could not allocate space'])

    def test_zero_size_chunk_is_one_empty_message(self):
        s = self.s
        s.msg('STOR APP CONFIG')
        s.msg('SIZE 0')
        self.assertEqual(s.msg(b''), ['+Saved 0 bytes'])


class FaultTest(unittest.TestCase):
    def session(self, fault):
        r = FakeRouter()
        r.plan.add(faults.Fault.from_dict(fault))
        store = fileservice.ObjectStore({'CONFIG': '[System]\r\n' + ''.join('Key%d=R1\r\n' % i for i in range(200))})
        s = Session(r, store)
        s.conn.replies()
        s.login()
        return s

    def test_bad_size(self):
        s = self.session({'kind': 'bad_size', 'service': 'sftp', 'size': 99999999999})
        self.assertEqual(s.msg('RETR CONFIG'), ['99999999999'])

    def test_oversend(self):
        s = self.session({'kind': 'oversend', 'service': 'sftp', 'extra': 16})
        size, data = s.retrieve('CONFIG')
        self.assertEqual(len(data), int(size[0]) + 16)

    def test_drop_transfer(self):
        s = self.session({'kind': 'drop_transfer', 'service': 'sftp', 'after': 600})
        size, data = s.retrieve('CONFIG')
        self.assertEqual(len(data), 600)
        self.assertTrue(s.conn.aborted)

    def test_drop_transfer_with_a_terminate(self):
        s = self.session({'kind': 'drop_transfer', 'service': 'sftp', 'after': 600, 'how': 'terminate'})
        size, data = s.retrieve('CONFIG')
        self.assertEqual(len(data), 600)
        self.assertTrue(s.conn.terminated)
        self.assertFalse(s.conn.aborted)

    def test_split_reply(self):
        s = self.session({'kind': 'split_reply', 'service': 'sftp', 'pdu': 'retr', 'size': 2})
        s.service.on_message(s.conn, b'RETR CONFIG\0', 0, 0x50)
        pieces = s.conn.sent
        self.assertTrue(all(len(p) <= 2 for p in pieces))
        self.assertEqual(b''.join(pieces), str(len(s.service.store.get('CONFIG').text())).encode() + b'\0')
        s.conn.sent = []
        # other commands' replies stay whole
        self.assertEqual(s.msg('KILL SECTION x'), ['+Section x deleted'])

    def test_split_reply_of_the_log_in(self):
        r = FakeRouter()
        r.plan.add(faults.Fault.from_dict({'kind': 'split_reply', 'service': 'sftp', 'pdu': 'login', 'size': 3}))
        s = Session(r)
        s.service.on_message(s.conn, login_message('root', 'secret'), 0, 0x50)
        self.assertTrue(all(len(p) <= 3 for p in s.conn.sent))
        self.assertEqual(b''.join(s.conn.sent), b'+Korva SFTP Service\0+Password?\0!Logged in\0')

    def test_counted_fault_waits_for_its_command(self):
        s = self.session({'kind': 'bad_size', 'service': 'sftp', 'count': 1, 'size': 5})
        self.assertEqual(s.msg('KILL SECTION x'), ['+Section x deleted'])
        self.assertEqual(s.msg('RETR CONFIG'), ['5'])
        self.assertNotEqual(s.msg('RETR CONFIG'), ['5'])

    def test_fault_kinds_are_known_to_the_plan(self):
        for kind in fileservice.SFTP_FAULTS:
            self.assertIn(kind, faults.KINDS)


class StoreTest(unittest.TestCase):
    def test_initial_objects_and_describe(self):
        st = fileservice.ObjectStore({'config': '[System]\r\nName=R1\r\n'})
        d = st.describe()
        self.assertEqual(sorted(d), ['ALL_USER', 'CONFIG', 'USERS'])
        self.assertEqual(d['CONFIG']['sections'], [['[System]', [['Name', 'R1']]]])
        json.dumps(d)

    def test_lines_before_any_header(self):
        doc = fileservice.Document()
        doc.merge('bob=/di\r\n[Users]\r\nal=/do\r\n')
        self.assertEqual(doc.to_json(), [[None, [['bob', '/di']]], ['[Users]', [['al', '/do']]]])


if __name__ == '__main__':
    unittest.main()
