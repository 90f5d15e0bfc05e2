"""The control interface: one command per line, one answer per command.

An answer is "ok[ text]" or "err text"; an answer with a list is "ok N" followed by N
lines. See sim/README.md for the commands."""
import json
import socket as _socket

from . import discovery, modes, router, snmp_agent, tables, traps

SETTABLE = ('hops', 'socket', 'sap_interval', 'communities', 'users', 'login', 'state', 'routes',
            'tables')


def parse_value(kind, text):
    if kind in ('integer', 'counter', 'gauge', 'timeticks'):
        return int(text, 0)
    if kind in ('octets', 'opaque'):
        return bytes.fromhex(text[4:]) if text.startswith('hex:') else text.encode('cp1252')
    if kind == 'oid':
        return snmp_agent.parse_oid(text)
    if kind == 'ipaddress':
        return _socket.inet_aton(text)
    if kind == 'null':
        return None
    raise ValueError('unknown value kind: %s' % kind)


def format_value(kind, value):
    if kind in ('integer', 'counter', 'gauge', 'timeticks'):
        return str(value)
    if kind in ('octets', 'opaque'):
        return 'hex:' + bytes(value).hex().upper()
    if kind == 'oid':
        return snmp_agent.format_oid(value)
    if kind == 'ipaddress':
        return _socket.inet_ntoa(bytes(value))
    return '-'


def router_line(r):
    d = r.describe()
    return '%s %s %s %s %d %s' % (d['name'], d['type'], d['network'], d['node'], d['port'], d['socket'])


class Control:
    def __init__(self, sim):
        self.sim = sim
        self.done = False

    def handle(self, line):
        """The answer lines to one command line."""
        line = line.strip()
        if not line or line.startswith('#'):
            return []
        word, _, rest = line.partition(' ')
        fn = getattr(self, 'cmd_' + word.replace('-', '_'), None)
        if fn is None:
            return ['err unknown command %s' % word]
        try:
            with self.sim.lock:
                out = fn(rest.strip())
        except Exception as e:  # every failure of a command is its answer

            msg = str(e).replace('\n', ' ').strip("'\"") or e.__class__.__name__
            return ['err %s' % msg]
        if out is None:
            return ['ok']
        if isinstance(out, list):
            return ['ok %d' % len(out)] + out
        return ['ok %s' % out]

    def _router(self, rest):
        name, _, rest = rest.partition(' ')
        return self.sim.get(name), rest.strip()

    def cmd_ping(self, rest):
        return None

    def cmd_quit(self, rest):
        self.done = True

    def cmd_add(self, rest):
        r = self.sim.add_router(json.loads(rest))
        return router_line(r)

    def cmd_load(self, rest):
        with open(rest, encoding='utf-8') as f:
            desc = json.load(f)
        return [router_line(self.sim.add_router(d)) for d in desc.get('routers', desc) or []]

    def cmd_generate(self, rest):
        from . import fleet
        return [router_line(r) for r in fleet.add_fleet(self.sim, json.loads(rest))]

    def cmd_advertise_all(self, rest):
        from . import fleet
        return '%d' % fleet.advertise_all(self.sim)

    def cmd_trap(self, rest):
        r, rest = self._router(rest)
        return '%d' % traps.send_traps(r, json.loads(rest) if rest else {})

    def cmd_send(self, rest):
        r, rest = self._router(rest)
        traps.send_raw(r, rest)

    def cmd_list(self, rest):
        return [router_line(r) for r in self.sim.routers.values()]

    def cmd_describe(self, rest):
        r, _ = self._router(rest)
        return json.dumps(r.describe())

    def cmd_remove(self, rest):
        self.sim.remove_router(rest)

    def cmd_set(self, rest):
        r, rest = self._router(rest)
        changes = json.loads(rest)
        for key, value in changes.items():
            if key not in SETTABLE:
                raise ValueError('cannot set %s' % key)
        if 'state' in changes:
            changes['state'] = modes.check_state(dict(changes['state']))
        for key, value in changes.items():
            if key == 'hops':
                r.hops = router._int(value)
            elif key == 'socket':
                r.advertised_socket = router._int(value)
            elif key == 'sap_interval':
                r.sap_interval = float(value)
                r._schedule_sap()
                self.sim.wake()
            elif key == 'communities':
                r.communities = dict(value)
            elif key == 'users':
                r.users = dict(value)
            elif key == 'login':
                if value not in ('community', 'credentials', 'both'):
                    raise ValueError('login is community, credentials or both')
                r.login = value
            elif key == 'state':
                r.state.update(value)
            elif key == 'tables':
                tables.apply(r, value)
            elif key == 'routes':
                from . import ipx
                r.routes = [(ipx.parse_net(x['network']), router._int(x.get('hops', 1)),
                             router._int(x.get('ticks', 2))) for x in value]

    def cmd_state(self, rest):
        r, _ = self._router(rest)
        return json.dumps(r.state, sort_keys=True)

    def cmd_object(self, rest):
        r, rest = self._router(rest)
        parts = rest.split(' ', 2)
        if len(parts) < 2:
            raise ValueError('object NAME OID KIND [VALUE] [rw]')
        oid, kind = parts[0], parts[1]
        text = parts[2] if len(parts) > 2 else ''
        writable = False
        if text.endswith(' rw') or text == 'rw':
            writable = True
            text = text[:-3] if text.endswith(' rw') else ''
        r.tree.define(oid, kind, parse_value(kind, text), writable)

    def cmd_get(self, rest):
        r, oid = self._router(rest)
        obj = r.tree.get(oid)
        if obj is None:
            raise KeyError('no object %s' % oid)
        return '%s %s' % (obj.kind, format_value(obj.kind, obj.current()))

    def cmd_remove_object(self, rest):
        r, oid = self._router(rest)
        r.tree.remove(oid)

    def cmd_fault(self, rest):
        name, _, desc = rest.partition(' ')
        self.sim.add_fault(name, json.loads(desc))

    def cmd_files(self, rest):
        r, obj = self._router(rest)
        return json.dumps(r.files.store.describe(obj or None))

    def cmd_faults(self, rest):
        r, _ = self._router(rest)
        return json.dumps([f.to_dict() for f in r.plan.faults])

    def cmd_clear_faults(self, rest):
        r, _ = self._router(rest)
        r.plan.clear()

    def cmd_release(self, rest):
        r, _ = self._router(rest)
        return str(r.release())

    def cmd_advertise(self, rest):
        r, _ = self._router(rest)
        r.advertise()

    def cmd_down(self, rest):
        r, _ = self._router(rest)
        discovery.down(r)
        self.sim.wake()

    def cmd_up(self, rest):
        r, _ = self._router(rest)
        discovery.up(r)
        self.sim.wake()

    def cmd_advertise_routes(self, rest):
        """advertise-routes NAME [GONE-NETWORK ...]"""
        from . import ipx
        r, rest = self._router(rest)
        return str(discovery.advertise_routes(r, [ipx.parse_net(w) for w in rest.split()]))

    def cmd_restart(self, rest):
        r, _ = self._router(rest)
        r.restart()

    def cmd_record(self, rest):
        r, rest = self._router(rest)
        words = rest.split()
        first = 0
        service = None
        for i, w in enumerate(words):
            if w == 'from' and i + 1 < len(words):
                first = int(words[i + 1])
            elif w in ('snmp', 'sap', 'rip', 'native', 'spx', 'trap', 'ipx'):
                service = w
        return [router.describe_entry(e) for e in r.record
                if e['n'] >= first and (service is None or e['service'] == service)]

    def cmd_downloads(self, rest):
        r, _ = self._router(rest)
        return [t.line() for t in r.downloads.transfers]

    def cmd_errors(self, rest):
        return [e.strip().splitlines()[-1] for e in self.sim.errors]

    def cmd_clear_record(self, rest):
        r, _ = self._router(rest)
        r.record.clear()
