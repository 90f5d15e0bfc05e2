"""Tables and scalar groups of a router's object tree, each with defaults by profile.

A router description (or `set NAME {"tables": {...}}`) may give, per key:
- a table: a list of rows, each a dict of column number or name -> value, with "index"
  (a number, "a.b.c.d", or a list of sub-identifiers) unless the table builds its own;
- a scalar group: a dict of object name -> value;
- null: the table or group is left out (its objects answer noSuchName);
- "ports": the number of ports the default rows are made for.
Given rows replace the table's objects; defaults only fill in objects not yet defined, so
objects a profile defined before keep their values (and still get the table's set hooks)."""
import socket as _socket

from . import constants


def enterprise(*sub):
    return constants.get().enterprise_oid + tuple(sub)


def parse_index(value):
    if isinstance(value, int):
        return (value,)
    if isinstance(value, (list, tuple)):
        return tuple(int(x) for x in value)
    return tuple(int(x) for x in str(value).split('.'))


def value_of(kind, value):
    """A description's value as the object tree keeps it."""
    if kind in ('octets', 'opaque'):
        if isinstance(value, bytes):
            return value
        text = str(value)
        return bytes.fromhex(text[4:]) if text.startswith('hex:') else text.encode('cp1252')
    if kind == 'ipaddress':
        return value if isinstance(value, bytes) else _socket.inet_aton(str(value))
    if kind == 'oid':
        return tuple(int(x) for x in str(value).split('.')) if not isinstance(value, tuple) else value
    if kind == 'null':
        return None
    return int(value, 0) if isinstance(value, str) else int(value)


ZERO = {'integer': 0, 'counter': 0, 'gauge': 0, 'timeticks': 0, 'octets': b'', 'opaque': b'',
        'ipaddress': '0.0.0.0', 'oid': '0.0', 'null': None}


def _chained(obj, hook, r, oid):
    """A setter that stores the value and then tells hook(router, oid, value)."""
    def setter(value):
        obj.value = value
        hook(r, oid, value)
    return setter


class Table:
    """A table under entry: columns {number: (name, kind)}, the writable ones, and rows
    made by default(router, ports) as (index, {column: value})."""

    def __init__(self, key, entry, columns, default, writable=(), index_of=None, setters=None):
        self.key, self.entry, self.columns = key, tuple(entry), columns
        self.default, self.writable = default, set(writable)
        self.index_of = index_of          # row dict -> index, for tables indexed by a value
        self.setters = setters or {}      # column -> hook(router, oid, value)
        self.names = {name: col for col, (name, _) in columns.items()}

    def column(self, key):
        if isinstance(key, int) or str(key).isdigit():
            col = int(key)
        elif key in self.names:
            col = self.names[key]
        else:
            raise ValueError('table %s has no column %s' % (self.key, key))
        if col not in self.columns:
            raise ValueError('table %s has no column %s' % (self.key, key))
        return col

    def rows_of(self, given):
        """Rows of a description; a row has every column, those it leaves out zero or empty."""
        out = []
        for row in given:
            values = {col: ZERO[kind] for col, (_, kind) in self.columns.items()}
            values.update({self.column(k): v for k, v in row.items() if k != 'index'})
            if 'index' in row:
                index = parse_index(row['index'])
            elif self.index_of:
                index = self.index_of(values)
            else:
                raise ValueError('a row of %s needs its index' % self.key)
            out.append((index, values))
        return out

    def define_row(self, r, index, values, fill_only=False):
        for col, value in sorted(values.items()):
            kind = self.columns[col][1]
            oid = self.entry + (col,) + tuple(index)
            obj = r.tree.get(oid) if fill_only else None
            if obj is None:
                obj = r.tree.define(oid, kind, value_of(kind, value), col in self.writable)
            if col in self.setters:   # an object kept from before gets the hook too
                obj.setter = _chained(obj, self.setters[col], r, oid)

    def install(self, r, given, ports):
        if given is None:
            rows, fill_only = self.default(r, ports), True
        else:
            r.tree.remove_subtree(self.entry)
            rows, fill_only = self.rows_of(given), False
        for index, values in rows or []:
            self.define_row(r, index, values, fill_only)

    def remove(self, r):
        r.tree.remove_subtree(self.entry)


class Scalars:
    """A group of scalars {name: (oid, kind, writable)} with defaults(router, ports) ->
    {name: value}, or None where the profile has none of them."""

    def __init__(self, key, objects, default, setters=None):
        self.key, self.objects, self.default = key, objects, default
        self.setters = setters or {}

    def install(self, r, given, ports):
        values = self.default(r, ports)
        fill_only = given is None
        if given is not None:
            unknown = set(given) - set(self.objects)
            if unknown:
                raise ValueError('group %s has no object %s' % (self.key, sorted(unknown)[0]))
            values = dict(values or {}, **given)
        for name, value in (values or {}).items():
            oid, kind, writable = self.objects[name]
            obj = r.tree.get(oid) if fill_only else None
            if obj is None and callable(value):
                obj = r.tree.define(oid, kind, None, writable, getter=value)
            elif obj is None:
                obj = r.tree.define(oid, kind, value_of(kind, value), writable)
            if name in self.setters:   # an object kept from before gets the hook too
                obj.setter = _chained(obj, self.setters[name], r, oid)

    def remove(self, r):
        for oid, _, _ in self.objects.values():
            r.tree.remove(oid)


# every table and group a router has; the modules that define them register here
REGISTRY = []


def register(*items):
    REGISTRY.extend(items)
    return items


def default_ports(r):
    profile = getattr(r, 'profile', None)
    if profile and profile.get('ports'):
        return len(profile['ports'])
    return 4 if r.generation == 'first' else 8


def port_facts(r, ports):
    """(number, name, state, user) of each port: the profile's where it has them."""
    known = (getattr(r, 'profile', None) or {}).get('ports') or []
    out = []
    for n in range(1, ports + 1):
        if n <= len(known):
            p = known[n - 1]
            out.append((n, p['name'], p['state'], p['user']))
        else:
            user = 'USER%d' % n if n == 2 else ''
            state = (3 if user else 0) if r.generation == 'first' else (4 if user else 3)
            out.append((n, 'Port %d' % n, state, user))
    return out


def _known():
    from . import tables_info, tables_stats  # noqa: F401  (they register on import)
    return {t.key: t for t in REGISTRY}


def install(r, given=None):
    """Defines every table and group of router r, from given (a description's "tables")
    where it names them, else from the profile's defaults."""
    given = dict(given or {})
    known = _known()
    for key in given:
        if key != 'ports' and key not in known:
            raise ValueError('no table %s' % key)
    r.table_ports = int(given.get('ports', getattr(r, 'table_ports', None) or default_ports(r)))
    for key, item in known.items():
        if key in given and given[key] is None:
            item.remove(r)
        else:
            item.install(r, given.get(key), r.table_ports)


def apply(r, changes):
    """The `set` command's change of tables: only the keys named are redone."""
    known = _known()
    for key in changes:
        if key != 'ports' and key not in known:
            raise ValueError('no table %s' % key)
    if 'ports' in changes:
        r.table_ports = int(changes['ports'])
    for key, value in changes.items():
        if key == 'ports':
            continue
        item = known[key]
        item.remove(r)
        if value is not None:
            item.install(r, value, r.table_ports)
