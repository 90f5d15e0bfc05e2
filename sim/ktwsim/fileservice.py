"""The router's file-transfer service on SPX socket 0x829E: commands in the manner of RFC 913
over an SPX connection, and the router's object store ("CONFIG", "USERS", "ALL_USER").

Every message is one NUL-terminated text. The client logs in with one message
"USER name\\0PASS text\\0" (the password in its 26-character scrambled-text form) and reads the
greeting (sent in answer to that first message), "+Password?" and "!Logged in". Objects are
INI-like documents; an upload appends chunks ("STOR APP name", "SIZE n", the data) that are
merged into the stored document by section and key with the store's own parser.
"""
from . import password

GREETING = '+Korva SFTP Service'
OBJECTS = ('CONFIG', 'USERS', 'ALL_USER')
MAX_MESSAGE = 534
DEFAULT_SPACE = 1 << 20  # bytes one chunk may announce

SFTP_FAULTS = {  # also listed in faults.KINDS
    'refuse_login': (),           # the log-in is answered "-Not logged in"
    'drop_transfer': ('after', 'how'),  # SEND: after `after` bytes (half) the connection is cut,
                                        # silently ('abort') or with a terminate ('terminate')
    'split_reply': ('size',),     # the command's replies go out in messages of `size` bytes (2)
    'bad_size': ('size',),        # RETR: the size announced is `size` (99999999999)
    'oversend': ('extra',),       # SEND: `extra` bytes (16) more than announced
    'refuse_store': (),           # STOR: answered "-Cannot store NAME"; nothing is stored
    'drop_store': ('after',),     # STOR: after `after` chunks (0) of the connection were stored,
                                  # the connection is cut silently at the next STOR
}


def _split_key(line):
    """key, value of a key line (the first '=' outside double quotes), or (line, None)."""
    quoted = False
    for i, ch in enumerate(line):
        if ch == '"':
            quoted = not quoted
        elif ch == '=' and not quoted:
            return line[:i], line[i + 1:]
    return line, None


def _fold(text):
    return ' '.join(text.split()).lower()


class Document:
    """Sections in order, each an ordered list of (key, value) lines; value None for a line
    without '='. Section header None holds lines before any header."""

    def __init__(self):
        self.sections = []    # [header or None, [[key, value], ...]]
        self._current = None  # the section an append continues in
        self._partial = ''
        self._written = set()  # keys of a merge without an upload of its own

    def _section(self, header, create=True):
        for s in self.sections:
            if (s[0] is None and header is None) or (s[0] is not None and header is not None
                                                     and _fold(s[0]) == _fold(header)):
                return s
        if not create:
            return None
        s = [header, []]
        self.sections.append(s)
        return s

    def _put(self, section, key, value, written):
        """A key replaces the stored line of the same key, unless this upload has written the
        key already: then it is one more entry of a list (zone names, filters)."""
        mark = (_fold(section[0] or ''), _fold(key))
        if value is not None and mark not in written:
            for kv in section[1]:
                if kv[1] is not None and _fold(kv[0]) == _fold(key):
                    kv[1] = value
                    written.add(mark)
                    return
        written.add(mark)
        section[1].append([key, value])

    def merge(self, text, written=None):
        """Merges a chunk of document text: headers select (or add) sections, key lines replace
        the value of the same key or are added. Lines ending '|' continue on the next line."""
        text = self._partial + text
        lines = text.replace('\r\n', '\n').replace('\r', '\n').split('\n')
        self._partial = lines.pop()  # an unfinished last line waits for the next chunk
        logical, pending = [], ''
        for line in lines:
            if pending:
                line = pending + '\r\n' + line
                pending = ''
            if line.rstrip().endswith('|'):
                pending = line
                continue
            logical.append(line)
        if pending:
            self._partial = pending + '\r\n' + self._partial
        for line in logical:
            stripped = line.strip(' \t\0')
            if not stripped:
                continue
            if stripped.startswith('[') and ']' in stripped:
                self._current = self._section(stripped[:stripped.index(']') + 1])
                continue
            if self._current is None:
                self._current = self._section(None)
            key, value = _split_key(stripped)
            self._put(self._current, key, value, self._written if written is None else written)

    def finish(self):
        if self._partial.strip(' \t\0'):
            self.merge('\r\n')
        self._partial = ''

    def kill_section(self, header):
        s = self._section(header, create=False) or self._section('[%s]' % header, create=False)
        if s is None:
            return False
        self.sections.remove(s)
        if self._current is s:
            self._current = None
        return True

    def section_text(self, header):
        s = self._section(header, create=False) or self._section('[%s]' % header, create=False)
        return None if s is None else self._format([s])

    def text(self):
        return self._format(self.sections)

    @staticmethod
    def _format(sections):
        out = []
        for header, lines in sections:
            if header is not None:
                out.append(header + '\r\n')
            for k, v in lines:
                out.append((k if v is None else '%s=%s' % (k, v)) + '\r\n')
        return ''.join(out)

    def to_json(self):
        return [[h, [list(kv) for kv in lines]] for h, lines in self.sections]


class ObjectStore:
    """The router's documents by name (names compared without regard to case)."""

    def __init__(self, initial=None):
        self.objects = {}
        for name in OBJECTS:
            self.objects[name] = Document()
        for name, text in (initial or {}).items():
            d = Document()
            d.merge(text)
            d.finish()
            self.objects[name.upper()] = d

    def get(self, name):
        return self.objects.get(name.upper())

    def kill(self, name):
        """Deleting an object leaves it empty (the router keeps its documents)."""
        if name.upper() in self.objects:
            self.objects[name.upper()] = Document()

    def describe(self, name=None):
        names = [name.upper()] if name else sorted(self.objects)
        return {n: {'text': self.objects[n].text(), 'sections': self.objects[n].to_json()}
                for n in names if n in self.objects}


class FileService:
    """Runs on the router's SPX listener; conn.service_state holds each session."""

    def __init__(self, router, store=None, space=DEFAULT_SPACE):
        self.router = router
        self.store = store or ObjectStore()
        self.space = space
        self.on_change = None  # fn(object name) after an object was stored into or deleted

    # --- faults -----------------------------------------------------------
    def _fault(self, pdu, kind):
        """The first fault of this kind for the command, its skip and count used up; faults of
        other kinds are left for the commands they name."""
        plan = getattr(self.router, 'plan', None)
        for f in list(plan.faults if plan else []):
            if f.kind != kind or not f.matches('sftp', pdu):
                continue
            if f.skip > 0:
                f.skip -= 1
                continue
            if f.count is not None:
                f.count -= 1
                if f.count == 0:
                    plan.faults.remove(f)
            return f
        return None

    def _peek(self, pdu, kind):
        """The first fault of this kind for the command, nothing used up."""
        plan = getattr(self.router, 'plan', None)
        for f in list(plan.faults if plan else []):
            if f.kind == kind and f.matches('sftp', pdu):
                return f
        return None

    def _use(self, fault):
        """One use of a fault found by _peek: its count goes down."""
        plan = self.router.plan
        if fault.count is not None:
            fault.count -= 1
            if fault.count == 0 and fault in plan.faults:
                plan.faults.remove(fault)

    def _changed(self, name):
        if self.on_change:
            self.on_change(name)

    # --- connection --------------------------------------------------------
    def on_connect(self, conn):
        conn.service_state.update({'logged_in': False, 'pending': None, 'stor': None, 'greeted': False})

    def on_close(self, conn, graceful):
        st = conn.service_state
        if st.get('stor'):
            st['stor'] = None

    def _reply(self, conn, text):
        raw = text.encode('cp1252') + b'\0'
        split = self._fault(conn.service_state.get('pdu'), 'split_reply')
        if split:
            size = max(1, int(split.get('size', 2)))
            for at in range(0, len(raw), size):
                conn.send(raw[at:at + size])
            return
        conn.send(raw)

    def on_message(self, conn, data, dt, cc):
        st = conn.service_state
        st['pdu'] = 'login' if not st.get('greeted') else None
        if not st.get('greeted'):
            # The greeting answers the first message, which the client sends at once (its
            # log-in); the client reads it before the log-in's replies.
            st['greeted'] = True
            self._reply(conn, GREETING)
        if st.get('stor') and st['stor']['name'] is not None and st['stor'].get('size') is not None:
            return self._take_data(conn, data)
        fields = data.split(b'\0')
        command = fields[0].decode('cp1252', 'replace').strip()
        verb = command.split(' ', 1)[0].upper()
        st['pdu'] = 'login' if verb == 'USER' else verb.lower()
        if verb == 'USER':
            return self._login(conn, fields)
        if not st.get('logged_in'):
            return self._reply(conn, '-Not logged in')
        handler = getattr(self, '_cmd_' + verb.lower(), None)
        if handler is None:
            return self._reply(conn, '-Unknown command')
        rest = command[len(verb):].strip()
        handler(conn, rest)

    # --- log-in ---------------------------------------------------------------
    def _login(self, conn, fields):
        user = fields[0].decode('cp1252', 'replace')[5:]
        text = fields[1].decode('cp1252', 'replace') if len(fields) > 1 else ''
        users = getattr(self.router, 'users', {})
        if user not in users or self._fault('login', 'refuse_login'):
            return self._reply(conn, '-Not logged in')
        self._reply(conn, '+Password?')
        if not text.startswith('PASS ') or password.password_from_text(text[5:]) != users[user]:
            return self._reply(conn, '-Not logged in')
        conn.service_state['logged_in'] = True
        conn.service_state['user'] = user
        self._reply(conn, '!Logged in')

    # --- retrieve ----------------------------------------------------------------
    def _cmd_retr(self, conn, rest):
        if rest.upper().startswith('SECTION '):
            name = rest[8:].strip()
            body = None
            for d in self.store.objects.values():
                body = d.section_text(name)
                if body is not None:
                    break
            if body is None:
                return self._reply(conn, '-Section %s not found' % name)
        else:
            d = self.store.get(rest)
            if d is None:
                return self._reply(conn, '-File %s not found' % rest)
            body = d.text()
        raw = body.encode('cp1252', 'replace')
        announced = len(raw)
        bad = self._fault('retr', 'bad_size')
        if bad:
            announced = int(bad.get('size', 99999999999))
        conn.service_state['pending'] = raw
        self._reply(conn, '%d' % announced)

    def _cmd_send(self, conn, rest):
        raw = conn.service_state.get('pending')
        conn.service_state['pending'] = None
        if raw is None:
            return self._reply(conn, '-No file to send')
        drop = self._fault('send', 'drop_transfer')
        more = self._fault('send', 'oversend')
        if more:
            raw = raw + b'X' * int(more.get('extra', 16))
        limit = int(drop.get('after', len(raw) // 2)) if drop else None
        cut = (lambda: conn.close()) if drop and drop.get('how', 'abort') == 'terminate' else conn.abort
        sent = 0
        while sent < len(raw):
            piece = raw[sent:sent + MAX_MESSAGE]
            if limit is not None and sent + len(piece) > limit:
                piece = piece[:max(0, limit - sent)]
                if piece:
                    conn.send(piece)
                self.router.note('sftp: connection dropped after %d bytes' % (sent + len(piece)))
                cut()
                return
            conn.send(piece)
            sent += len(piece)
        if limit is not None:
            cut()

    def _cmd_stop(self, conn, rest):
        conn.service_state['pending'] = None
        self._reply(conn, '+ok, RETR aborted')

    # --- store ------------------------------------------------------------------
    def _cmd_stor(self, conn, rest):
        mode, _, name = rest.partition(' ')
        if mode.upper() not in ('APP', 'NEW', 'OLD') or not name.strip():
            return self._reply(conn, '-Bad STOR command')
        d = self.store.get(name.strip())
        if d is None:
            return self._reply(conn, '-File %s not found' % name.strip())
        if self._fault('stor', 'refuse_store'):
            return self._reply(conn, '-Cannot store %s' % name.strip())
        stored = conn.service_state.get('stored', 0)
        drop = self._peek('stor', 'drop_store')
        if drop and stored >= int(drop.get('after', 0)):
            self._use(drop)
            self.router.note('sftp: connection dropped after %d stored chunks' % stored)
            conn.abort()
            return
        conn.service_state['stor'] = {'name': name.strip().upper(), 'size': None, 'data': b''}
        self._reply(conn, '+Will append to file')

    def _cmd_size(self, conn, rest):
        stor = conn.service_state.get('stor')
        if not stor:
            return self._reply(conn, '-No STOR before SIZE')
        try:
            size = int(rest)
        except ValueError:
            return self._reply(conn, '-Bad size')
        if size < 0 or size > self.space:
            conn.service_state['stor'] = None
            return self._reply(conn, '-could not allocate space')
        stor['size'] = size
        self._reply(conn, '+ok, waiting for file')

    def _take_data(self, conn, data):
        stor = conn.service_state['stor']
        stor['data'] += data
        if len(stor['data']) < stor['size']:
            return
        conn.service_state['stor'] = None
        chunk = stor['data'][:stor['size']]
        doc = self.store.get(stor['name'])
        written = conn.service_state.setdefault('written', {}).setdefault(stor['name'], set())
        doc.merge(chunk.decode('cp1252', 'replace'), written)
        conn.service_state['stored'] = conn.service_state.get('stored', 0) + 1
        self._changed(stor['name'])
        self._reply(conn, '+Saved %d bytes' % len(chunk))

    # --- delete -----------------------------------------------------------------
    def _cmd_kill(self, conn, rest):
        if rest.upper().startswith('SECTION '):
            name = rest[8:].strip()
            for object_name, d in self.store.objects.items():
                if d.kill_section(name):
                    self._changed(object_name)
            return self._reply(conn, '+Section %s deleted' % name)
        self.store.kill(rest)
        self._changed(rest)
        self._reply(conn, '+%s deleted' % rest)
