"""SNMP version 1 agent over a router's object tree, with pyasn1's BER codec."""
import bisect
import socket as _socket

from pyasn1.codec.ber import decoder, encoder
from pyasn1.error import PyAsn1Error
from pyasn1.type import constraint, namedtype, tag, univ

from . import password

MAX_MESSAGE = 546

# error-status values
NO_ERROR, TOO_BIG, NO_SUCH_NAME, BAD_VALUE, READ_ONLY, GEN_ERR = 0, 1, 2, 3, 4, 5
AUTH_FAILURE = 16  # the routers' refusal of a community or credential block

GET, GETNEXT, RESPONSE, SET, TRAP = 0xA0, 0xA1, 0xA2, 0xA3, 0xA4
PDU_NAMES = {GET: 'get', GETNEXT: 'getnext', RESPONSE: 'response', SET: 'set', TRAP: 'trap'}


def _app(n, base):
    return base.tagSet.tagImplicitly(tag.Tag(tag.tagClassApplication, tag.tagFormatSimple, n))


class IpAddress(univ.OctetString):
    tagSet = _app(0, univ.OctetString)
    subtypeSpec = univ.OctetString.subtypeSpec + constraint.ValueSizeConstraint(4, 4)


class Counter(univ.Integer):
    tagSet = _app(1, univ.Integer)


class Gauge(univ.Integer):
    tagSet = _app(2, univ.Integer)


class TimeTicks(univ.Integer):
    tagSet = _app(3, univ.Integer)


class Opaque(univ.OctetString):
    tagSet = _app(4, univ.OctetString)


class ObjectSyntax(univ.Choice):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('number', univ.Integer()),
        namedtype.NamedType('string', univ.OctetString()),
        namedtype.NamedType('object', univ.ObjectIdentifier()),
        namedtype.NamedType('empty', univ.Null()),
        namedtype.NamedType('address', IpAddress()),
        namedtype.NamedType('counter', Counter()),
        namedtype.NamedType('gauge', Gauge()),
        namedtype.NamedType('ticks', TimeTicks()),
        namedtype.NamedType('arbitrary', Opaque()),
    )


class VarBind(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('name', univ.ObjectIdentifier()),
        namedtype.NamedType('value', ObjectSyntax()),
    )


class VarBindList(univ.SequenceOf):
    componentType = VarBind()


class _PDU(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('request-id', univ.Integer()),
        namedtype.NamedType('error-status', univ.Integer()),
        namedtype.NamedType('error-index', univ.Integer()),
        namedtype.NamedType('variable-bindings', VarBindList()),
    )


def _pdu(n):
    class P(_PDU):
        tagSet = univ.Sequence.tagSet.tagImplicitly(
            tag.Tag(tag.tagClassContext, tag.tagFormatConstructed, n))
    P.__name__ = 'PDU%d' % n
    return P


GetRequestPDU, GetNextRequestPDU, GetResponsePDU, SetRequestPDU = (_pdu(n) for n in range(4))


class TrapPDU(univ.Sequence):
    tagSet = univ.Sequence.tagSet.tagImplicitly(
        tag.Tag(tag.tagClassContext, tag.tagFormatConstructed, 4))
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('enterprise', univ.ObjectIdentifier()),
        namedtype.NamedType('agent-addr', IpAddress()),
        namedtype.NamedType('generic-trap', univ.Integer()),
        namedtype.NamedType('specific-trap', univ.Integer()),
        namedtype.NamedType('time-stamp', TimeTicks()),
        namedtype.NamedType('variable-bindings', VarBindList()),
    )


class PDUs(univ.Choice):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('get-request', GetRequestPDU()),
        namedtype.NamedType('get-next-request', GetNextRequestPDU()),
        namedtype.NamedType('get-response', GetResponsePDU()),
        namedtype.NamedType('set-request', SetRequestPDU()),
        namedtype.NamedType('trap', TrapPDU()),
    )


class Message(univ.Sequence):
    componentType = namedtype.NamedTypes(
        namedtype.NamedType('version', univ.Integer()),
        namedtype.NamedType('community', univ.OctetString()),
        namedtype.NamedType('data', PDUs()),
    )


_CHOICE_TO_TAG = {'get-request': GET, 'get-next-request': GETNEXT, 'get-response': RESPONSE,
                  'set-request': SET, 'trap': TRAP}
_TAG_TO_CHOICE = {v: k for k, v in _CHOICE_TO_TAG.items()}
_PDU_CLASS = {GET: GetRequestPDU, GETNEXT: GetNextRequestPDU, RESPONSE: GetResponsePDU,
              SET: SetRequestPDU}

# value kinds of the object tree and their syntax choice
KIND_CHOICE = {'integer': 'number', 'octets': 'string', 'oid': 'object', 'null': 'empty',
               'ipaddress': 'address', 'counter': 'counter', 'gauge': 'gauge',
               'timeticks': 'ticks', 'opaque': 'arbitrary'}
CHOICE_KIND = {v: k for k, v in KIND_CHOICE.items()}
KIND_TAG = {'integer': 0x02, 'octets': 0x04, 'null': 0x05, 'oid': 0x06, 'ipaddress': 0x40,
            'counter': 0x41, 'gauge': 0x42, 'timeticks': 0x43, 'opaque': 0x44}


def parse_oid(text):
    if isinstance(text, (tuple, list)):
        return tuple(int(x) for x in text)
    t = text.strip().lstrip('.')
    return tuple(int(x) for x in t.split('.')) if t else ()


def format_oid(oid):
    return '.'.join(str(x) for x in oid)


def make_value(kind, value):
    """A Python value of a kind turned into the syntax choice."""
    syn = ObjectSyntax()
    if kind in ('integer',):
        v = univ.Integer(int(value))
    elif kind in ('counter', 'gauge', 'timeticks'):
        v = {'counter': Counter, 'gauge': Gauge, 'timeticks': TimeTicks}[kind](int(value) & 0xFFFFFFFF)
    elif kind == 'octets':
        v = univ.OctetString(value if isinstance(value, bytes) else str(value).encode('cp1252'))
    elif kind == 'opaque':
        v = Opaque(value if isinstance(value, bytes) else str(value).encode('cp1252'))
    elif kind == 'ipaddress':
        v = IpAddress(value if isinstance(value, bytes) else _socket.inet_aton(str(value)))
    elif kind == 'oid':
        v = univ.ObjectIdentifier(parse_oid(value))
    elif kind == 'null':
        v = univ.Null('')
    else:
        raise ValueError('unknown value kind: %s' % kind)
    syn.setComponentByName(KIND_CHOICE[kind], v)
    return syn


def read_value(syn):
    """(kind, Python value) of a decoded syntax choice."""
    name = syn.getName()
    kind = CHOICE_KIND[name]
    v = syn.getComponent()
    if kind in ('integer', 'counter', 'gauge', 'timeticks'):
        return kind, int(v)
    if kind in ('octets', 'opaque', 'ipaddress'):
        return kind, bytes(v)
    if kind == 'oid':
        return kind, tuple(v)
    return kind, None


class MibObject:
    """One object instance: a kind, a value (or a getter) and whether it may be set."""

    def __init__(self, kind, value=None, writable=False, getter=None, setter=None, validate=None):
        if kind not in KIND_CHOICE:
            raise ValueError('unknown value kind: %s' % kind)
        self.kind, self.value, self.writable = kind, value, writable
        self.getter, self.setter, self.validate = getter, setter, validate

    def current(self):
        return self.getter() if self.getter else self.value


class MibTree:
    """Object instances kept in identifier order, for Get, GetNext and Set."""

    def __init__(self):
        self._oids = []
        self._objects = {}
        self._set_hooks = {}

    def set_hook(self, prefix, hook):
        """hook(varbinds) -> (error-status, error-index) answers every SetRequest whose
        bindings all lie under prefix (tables whose rows a set creates or deletes)."""
        if hook is None:
            self._set_hooks.pop(tuple(prefix), None)
        else:
            self._set_hooks[tuple(prefix)] = hook

    def set_hook_for(self, oids):
        for prefix, hook in self._set_hooks.items():
            if oids and all(o[:len(prefix)] == prefix for o in oids):
                return hook
        return None

    def define(self, oid, kind, value=None, writable=False, **kw):
        oid = parse_oid(oid)
        if kind in ('octets', 'opaque') and isinstance(value, str):
            value = value.encode('cp1252')
        if len(oid) < 2:
            raise ValueError('an object identifier has at least two parts')
        if oid not in self._objects:
            bisect.insort(self._oids, oid)
        obj = MibObject(kind, value, writable, **kw)
        self._objects[oid] = obj
        return obj

    def remove(self, oid):
        oid = parse_oid(oid)
        if oid in self._objects:
            del self._objects[oid]
            self._oids.remove(oid)

    def remove_subtree(self, prefix):
        prefix = parse_oid(prefix)
        for oid in [o for o in self._oids if o[:len(prefix)] == prefix]:
            self.remove(oid)

    def get(self, oid):
        return self._objects.get(parse_oid(oid))

    def next(self, oid):
        """The first (identifier, object) strictly after oid, or None."""
        oid = parse_oid(oid)
        i = bisect.bisect_right(self._oids, oid)
        if i >= len(self._oids):
            return None
        o = self._oids[i]
        return o, self._objects[o]

    def items(self):
        return [(o, self._objects[o]) for o in self._oids]

    def __len__(self):
        return len(self._oids)


class Request:
    """A decoded request, as the router's record and fault plan see it."""

    def __init__(self, version, community, pdu_type, request_id, error_status, error_index, varbinds):
        self.version, self.community, self.pdu_type = version, community, pdu_type
        self.request_id, self.error_status, self.error_index = request_id, error_status, error_index
        self.varbinds = varbinds  # list of (oid tuple, kind, value)

    @property
    def pdu_name(self):
        return PDU_NAMES.get(self.pdu_type, '0x%02X' % self.pdu_type)


def decode(raw):
    """A Request from message bytes, or None when they are no SNMPv1 message."""
    try:
        msg, rest = decoder.decode(bytes(raw), asn1Spec=Message())
    except (PyAsn1Error, ValueError, TypeError, IndexError):
        return None
    if rest:
        return None
    try:
        version = int(msg['version'])
        community = bytes(msg['community'])
        name = msg['data'].getName()
        pdu = msg['data'].getComponent()
        pdu_type = _CHOICE_TO_TAG[name]
        if pdu_type == TRAP:
            return Request(version, community, TRAP, 0, 0, 0, [])
        vbs = []
        for vb in pdu['variable-bindings']:
            kind, value = read_value(vb['value'])
            vbs.append((tuple(vb['name']), kind, value))
        return Request(version, community, pdu_type, int(pdu['request-id']),
                       int(pdu['error-status']), int(pdu['error-index']), vbs)
    except (PyAsn1Error, ValueError, TypeError, KeyError):
        return None


def encode(community, pdu_type, request_id, error_status, error_index, varbinds, version=0):
    """Message bytes; varbinds is a list of (oid, kind, value)."""
    msg = Message()
    msg['version'] = version
    msg['community'] = community
    pdu = _PDU_CLASS[pdu_type]()
    pdu['request-id'] = request_id
    pdu['error-status'] = error_status
    pdu['error-index'] = error_index
    vbl = pdu['variable-bindings']
    for i, (oid, kind, value) in enumerate(varbinds):
        vb = VarBind()
        vb['name'] = univ.ObjectIdentifier(oid)
        vb['value'] = make_value(kind, value)
        vbl.setComponentByPosition(i, vb)
    msg['data'].setComponentByName(_TAG_TO_CHOICE[pdu_type], pdu)
    return encoder.encode(msg)


class Response:
    """What the agent answers before faults are applied."""

    def __init__(self, community, request_id, error_status, error_index, varbinds):
        self.community, self.request_id = community, request_id
        self.error_status, self.error_index, self.varbinds = error_status, error_index, varbinds

    def encode(self):
        return encode(self.community, RESPONSE, self.request_id, self.error_status,
                      self.error_index, self.varbinds)


class Agent:
    """Answers Get, GetNext and Set over a MibTree.

    access(community) returns None to refuse, 'read' or 'write'."""

    def __init__(self, tree, access):
        self.tree = tree
        self.access = access

    def answer(self, req, repeat_getnext=False):
        """The Response to a decoded request, or None when none is due."""
        if req.version != 0 or req.pdu_type not in (GET, GETNEXT, SET):
            return None
        echo = [(oid, kind, value) for oid, kind, value in req.varbinds]
        right = self.access(req.community)
        if right is None or (req.pdu_type == SET and right != 'write'):
            return Response(req.community, req.request_id, AUTH_FAILURE, 0, echo)
        if req.pdu_type == GET:
            out = []
            for i, (oid, _, _) in enumerate(req.varbinds, 1):
                obj = self.tree.get(oid)
                if obj is None:
                    return Response(req.community, req.request_id, NO_SUCH_NAME, i, echo)
                out.append((oid, obj.kind, obj.current()))
            resp = Response(req.community, req.request_id, NO_ERROR, 0, out)
        elif req.pdu_type == GETNEXT:
            out = []
            for i, (oid, _, _) in enumerate(req.varbinds, 1):
                nxt = self.tree.next(oid)
                if nxt is None:
                    return Response(req.community, req.request_id, NO_SUCH_NAME, i, echo)
                name = oid if (repeat_getnext and i == 1) else nxt[0]
                out.append((name, nxt[1].kind, nxt[1].current()))
            resp = Response(req.community, req.request_id, NO_ERROR, 0, out)
        else:
            resp = self._set(req, echo)
        if len(resp.encode()) > MAX_MESSAGE:
            return Response(req.community, req.request_id, TOO_BIG, 0, echo)
        return resp

    def _set(self, req, echo):
        hook = self.tree.set_hook_for([oid for oid, _, _ in req.varbinds])
        if hook:
            status, index = hook(req.varbinds)
            return Response(req.community, req.request_id, status, index, echo)
        plan = []
        for i, (oid, kind, value) in enumerate(req.varbinds, 1):
            obj = self.tree.get(oid)
            if obj is None or not obj.writable:
                return Response(req.community, req.request_id, NO_SUCH_NAME, i, echo)
            if kind != obj.kind:
                return Response(req.community, req.request_id, BAD_VALUE, i, echo)
            if obj.validate and not obj.validate(value):
                return Response(req.community, req.request_id, BAD_VALUE, i, echo)
            plan.append((oid, obj, value))
        for oid, obj, value in plan:
            if obj.setter:
                obj.setter(value)
            else:
                obj.value = value
        return Response(req.community, req.request_id, NO_ERROR, 0, echo)


def community_access(communities, users):
    """An access function over text communities {name: 'read'|'write'} and
    credential users {name: password}; credential users may write."""
    def access(community):
        if password.is_credentials(community):
            opened = password.open_credentials(community)
            if opened is None:
                return None
            user, pw = opened
            return 'write' if users().get(user) == pw else None
        try:
            text = community.decode('cp1252')
        except UnicodeDecodeError:
            return None
        return communities().get(text)
    return access
