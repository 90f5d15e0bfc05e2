"""Fault plans: how a router misbehaves towards the requests it receives."""

KINDS = {
    'silence': (),                       # no reply to any matching request
    'drop': (),                          # no reply (with count N: the first N)
    'delay': ('ms',),                    # reply after ms milliseconds
    'hold': (),                          # reply kept until released by the control interface
    'duplicate': ('times',),             # reply sent times times (2)
    'wrong_request_id': ('delta',),      # reply carries request-id + delta (1)
    'truncate': ('length',),             # reply cut to length bytes (half)
    'malformed': ('mode',),              # reply broken: 'tag', 'length' or 'garbage'
    'error_status': ('status', 'index'),  # reply with this error-status and error-index
    'repeat_getnext': (),                # GetNext answers with the identifier it was asked
    'restart': (),                       # router restarts, the request is not answered
    'rename': ('index', 'sub'),          # reply binding `index` (0) names another object: its
                                         # sub-identifier at position `sub` (the last) raised by 1
    'fewer_bindings': ('count',),        # the reply lacks its last `count` (1) bindings
    # file service (service sftp; pdu login, retr, send)
    'refuse_login': (),                  # the log-in is answered "-Not logged in"
    'drop_transfer': ('after', 'how'),   # SEND: the connection is cut after `after` bytes (half);
                                         # how 'abort' (silent) or 'terminate' (an SPX terminate)
    'split_reply': ('size',),            # replies go out in messages of `size` bytes (2)
    'bad_size': ('size',),               # RETR: this size is announced (99999999999)
    'oversend': ('extra',),              # SEND: `extra` bytes (16) more than announced
    'refuse_store': (),                  # STOR: answered "-Cannot store NAME", nothing stored
    'drop_store': ('after',),            # STOR: the connection is cut silently at the STOR after
                                         # `after` (0) chunks of the connection were stored
    # sap: the reply's entry with these fields changed
    'replace': ('type', 'name', 'network', 'node', 'socket', 'hops'),
}

SERVICES = ('any', 'snmp', 'native', 'spx', 'sap', 'rip', 'sftp')

# Kinds that stop a reply from going out at all.
NO_REPLY = ('silence', 'drop', 'restart')


class Fault:
    def __init__(self, kind, service='any', pdu=None, skip=0, count=None, **params):
        if kind not in KINDS:
            raise ValueError('unknown fault kind: %s' % kind)
        if service not in SERVICES:
            raise ValueError('unknown service: %s' % service)
        unknown = set(params) - set(KINDS[kind])
        if unknown:
            raise ValueError('unknown fault parameter: %s' % ', '.join(sorted(unknown)))
        if kind == 'silence' and count is not None:
            raise ValueError('silence has no count; use drop')
        self.kind, self.service, self.pdu = kind, service, pdu
        self.skip = int(skip)
        self.count = None if count is None else int(count)
        self.params = params
        if self.count is not None and self.count <= 0:
            raise ValueError('count must be positive')

    @classmethod
    def from_dict(cls, d):
        d = dict(d)
        kind = d.pop('kind', None)
        if kind is None:
            raise ValueError('a fault needs a kind')
        return cls(kind, **d)

    def to_dict(self):
        d = {'kind': self.kind, 'service': self.service, 'skip': self.skip}
        if self.pdu:
            d['pdu'] = self.pdu
        if self.count is not None:
            d['count'] = self.count
        d.update(self.params)
        return d

    def matches(self, service, pdu):
        if self.service != 'any' and self.service != service:
            return False
        if self.pdu and pdu and self.pdu != pdu:
            return False
        if self.pdu and not pdu:
            return False
        return True

    def get(self, name, default):
        return self.params.get(name, default)


class FaultPlan:
    def __init__(self):
        self.faults = []

    def add(self, fault):
        self.faults.append(fault)

    def clear(self):
        self.faults = []

    def take(self, service, pdu=None):
        """The faults that apply to one incoming request of service; counts are used up."""
        hits = []
        for f in list(self.faults):
            if not f.matches(service, pdu):
                continue
            if f.skip > 0:
                f.skip -= 1
                continue
            hits.append(f)
            if f.count is not None:
                f.count -= 1
                if f.count == 0:
                    self.faults.remove(f)
        return Applied(hits)


class Applied:
    """The faults that one request met."""

    def __init__(self, hits):
        self.hits = hits

    def first(self, kind):
        for f in self.hits:
            if f.kind == kind:
                return f
        return None

    def has(self, kind):
        return self.first(kind) is not None

    @property
    def no_reply(self):
        return any(f.kind in NO_REPLY for f in self.hits)

    def mangle(self, raw):
        """Applies the byte-level faults (truncate, malformed) to an encoded reply."""
        f = self.first('truncate')
        if f:
            raw = raw[:max(0, int(f.get('length', len(raw) // 2)))]
        f = self.first('malformed')
        if f and raw:
            mode = f.get('mode', 'tag')
            b = bytearray(raw)
            if mode == 'tag':
                b[0] ^= 0x01  # the outer SEQUENCE tag becomes SET
            elif mode == 'length':
                if len(b) > 1:
                    b[1] = 0x84  # a length form nobody accepts
            elif mode == 'garbage':
                b = bytearray((i * 37 + 11) & 0xFF for i in range(len(b)))
            else:
                raise ValueError('unknown malformed mode: %s' % mode)
            raw = bytes(b)
        return raw

    def sends(self):
        f = self.first('duplicate')
        return int(f.get('times', 2)) if f else 1


def reshape_bindings(applied, varbinds):
    """Applies the binding-level faults (rename, fewer_bindings) to a reply's bindings."""
    varbinds = list(varbinds)
    f = applied.first('rename')
    if f:
        i = int(f.get('index', 0))
        if 0 <= i < len(varbinds):
            oid, kind, value = varbinds[i]
            k = int(f.get('sub', len(oid) - 1))
            if 0 <= k < len(oid):
                varbinds[i] = (oid[:k] + (oid[k] + 1,) + oid[k + 1:], kind, value)
    f = applied.first('fewer_bindings')
    if f:
        varbinds = varbinds[:max(0, len(varbinds) - int(f.get('count', 1)))]
    return varbinds
