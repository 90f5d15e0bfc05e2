"""One simulated router: an IPX station answering SAP, RIP, SNMP, native and SPX."""
import socket as _socket
import struct
import time

from . import (configmodel, constants, download, faults, fileservice, ipx, modes, native, profiles, rip,
               sap, snmp_agent, spx, station, tables, traps)

# SAP server type -> (generation, model, medium, default advertised socket)
TYPES = {
    0x01CB: ('first', 'first generation', 'ethernet', 0x4000),
    0x01CC: ('first', 'first generation', 'ethernet', 0x4000),
    0x01CD: ('first', 'first generation', 'token-ring', 0x4000),
    0x056A: ('second', 'K490-002', 'ethernet', 0x4001),
    0x056B: ('second', 'K490-001', 'token-ring', 0x4001),
    0x056C: ('second', 'second generation', 'ethernet', 0x4001),
    0x056D: ('second', 'second generation', 'token-ring', 0x4001),
    0x0751: ('plus', 'K490-011', 'token-ring', 0x4001),
    0x0752: ('plus', 'K490-012', 'ethernet', 0x4001),
}
MODELS = {v[1]: k for k, v in TYPES.items() if v[1].startswith('K490')}

SERVICE_OF_SOCKET = {ipx.SOCKET_SAP: 'sap', ipx.SOCKET_RIP: 'rip', ipx.SOCKET_SNMP: 'snmp',
                     ipx.SOCKET_NATIVE: 'native', ipx.SOCKET_FILE: 'spx', ipx.SOCKET_TRAP: 'trap'}

MIB2 = (1, 3, 6, 1, 2, 1)


def parse_type(value):
    if isinstance(value, int):
        t = value
    elif str(value) in MODELS:
        t = MODELS[str(value)]
    else:
        t = int(str(value), 0)
    if t not in TYPES:
        raise ValueError('unknown server type: %s' % value)
    return t


def _int(value):
    return value if isinstance(value, int) else int(str(value), 0)


class Router:
    """desc: name, type, and optionally network, port, socket, hops, sap_interval,
    routes, communities, users, login, system, state, objects."""

    def __init__(self, sim, desc):
        self.sim = sim
        self.name = desc['name']
        if not self.name or len(self.name.encode('cp1252')) > 47:
            raise ValueError('a router name has 1 to 47 characters')
        self.server_type = parse_type(desc.get('type', 0x056A))
        self.generation, self.model, self.medium, default_socket = TYPES[self.server_type]
        self.advertised_socket = _int(desc.get('socket', default_socket))
        self.hops = _int(desc.get('hops', 1))
        self.sap_interval = float(desc.get('sap_interval', 60))
        self.answer_delay = float(desc.get('answer_delay_ms', 0)) / 1000.0
        if self.answer_delay < 0:
            raise ValueError('answer_delay_ms is not negative')
        net = desc.get('network')
        host, port = None, _int(desc.get('port', 0))
        if desc.get('node'):
            host, port = station.udp_of(ipx.parse_node(desc['node']))
        self.station = station.Station(sim.settings,
                                       ipx.parse_net(net) if net is not None else None,
                                       port, sim.capture, self._observe, host, own_segment=False)
        try:
            self._configure(desc)
        except Exception:
            self.station.close()
            raise

    def _configure(self, desc):
        sim = self.sim
        self.routes = [(ipx.parse_net(r['network']), _int(r.get('hops', 1)), _int(r.get('ticks', 2)))
                       for r in desc.get('routes', [])]
        if not self.routes and self.station.network != sim.settings.network:
            self.routes = [(self.station.network, 1, 2)]
        default_login = 'community' if self.generation == 'first' else 'both'
        self.login = desc.get('login', default_login)
        if self.login not in ('community', 'credentials', 'both'):
            raise ValueError('login is community, credentials or both')
        self.communities = dict(desc.get('communities', {'public': 'write'}))
        self.users = dict(desc.get('users', {'root': ''}))
        self.state = dict(desc.get('state', {}))
        self.plan = faults.FaultPlan()
        self.record = []
        self.held = []
        self.counters = {'snmp_in': 0, 'snmp_out': 0, 'bad_community': 0}
        self.boot = time.monotonic()
        self.restarts = 0
        self.tree = snmp_agent.MibTree()
        self._system = dict(desc.get('system', {}))
        self._standard_objects()
        self.profile = profiles.build(self, desc)
        profiles.define(self, self.profile)
        tables.install(self, desc.get('tables'))
        traps.install(self, desc)
        for o in desc.get('objects', []):
            self.tree.define(o['oid'], o.get('kind', 'octets'), o.get('value'),
                             bool(o.get('writable', False)))
        self.agent = snmp_agent.Agent(self.tree, snmp_agent.community_access(
            self._communities_for_login, self._users_for_login))
        self.native = native.Native(self)
        self.modes = modes.Modes(self, self.profile)
        self.station.handlers[ipx.SOCKET_SAP] = self._on_sap
        self.station.handlers[ipx.SOCKET_RIP] = self._on_rip
        self.station.handlers[ipx.SOCKET_SNMP] = self._on_snmp
        self.station.handlers[ipx.SOCKET_NATIVE] = self._on_native
        self.files = fileservice.FileService(self, fileservice.ObjectStore(desc.get('files')))
        configmodel.install(self, desc)
        self.spx = spx.Listener(self.station, ipx.SOCKET_FILE, sim.timers, service=self.files,
                                faults=lambda kind: self.plan.take('spx', kind))
        self.downloads = download.Downloads(self)
        self._sap_timer = None
        self._schedule_sap(self.answer_delay)  # an advertising router announces itself

    # --- identity -------------------------------------------------------
    @property
    def address(self):
        return self.station.address(self.advertised_socket)

    def describe(self):
        return {'name': self.name, 'type': '0x%04X' % self.server_type, 'model': self.model,
                'generation': self.generation, 'network': self.station.network.hex().upper(),
                'node': self.station.node.hex().upper(), 'port': self.station.port,
                'socket': '0x%04X' % self.advertised_socket, 'hops': self.hops}

    def uptime(self):
        return int((time.monotonic() - self.boot) * 100) & 0xFFFFFFFF

    def _communities_for_login(self):
        return {} if self.login == 'credentials' else self.communities

    def _users_for_login(self):
        return {} if self.login == 'community' else self.users

    def _standard_objects(self):
        t = self.tree
        s = self._system
        ent = constants.get().enterprise_oid
        t.define(MIB2 + (1, 1, 0), 'octets', s.get('descr', '%s router %s' % (self.model, self.name)))
        t.define(MIB2 + (1, 2, 0), 'oid', snmp_agent.parse_oid(s['objectid']) if 'objectid' in s
                 else ent + (1,))
        t.define(MIB2 + (1, 3, 0), 'timeticks', getter=self.uptime)
        t.define(MIB2 + (1, 4, 0), 'octets', s.get('contact', ''), True)
        t.define(MIB2 + (1, 5, 0), 'octets', s.get('name', self.name), True)
        t.define(MIB2 + (1, 6, 0), 'octets', s.get('location', ''), True)
        t.define(MIB2 + (1, 7, 0), 'integer', 6)
        t.define(MIB2 + (2, 1, 0), 'integer', 1)
        ethernet = self.medium == 'ethernet'
        row = [('integer', 1), ('octets', 'Ethernet' if ethernet else 'Token-Ring'),
               ('integer', 6 if ethernet else 9), ('integer', 1500 if ethernet else 4202),
               ('gauge', 10000000 if ethernet else 16000000), ('octets', self.station.node),
               ('integer', 1), ('integer', 1), ('timeticks', 0)]
        row += [('counter', 0)] * 11 + [('gauge', 0), ('oid', (0, 0))]
        for col, (kind, value) in enumerate(row, 1):
            t.define(MIB2 + (2, 2, 1, col, 1), kind, value, col == 7)
        c = self.counters
        t.define(MIB2 + (11, 1, 0), 'counter', getter=lambda: c['snmp_in'])
        t.define(MIB2 + (11, 2, 0), 'counter', getter=lambda: c['snmp_out'])
        t.define(MIB2 + (11, 4, 0), 'counter', getter=lambda: c['bad_community'])
        t.define(MIB2 + (11, 30, 0), 'integer', 2, True)

    # --- record ---------------------------------------------------------
    def _observe(self, direction, pkt, raw):
        local = pkt.dst.socket if direction == 'rx' else pkt.src.socket
        peer = pkt.src if direction == 'rx' else pkt.dst
        entry = {'n': self.sim.next_record_number(), 't': round(time.monotonic() - self.sim.started, 6),
                 'dir': direction,
                 'service': 'spx' if pkt.ptype == ipx.PT_SPX else SERVICE_OF_SOCKET.get(local, 'ipx'),
                 'socket': local, 'peer': peer, 'ptype': pkt.ptype, 'data': bytes(raw[30:])}
        if entry['service'] == 'snmp':
            req = snmp_agent.decode(entry['data'])
            if req is not None:
                entry.update(pdu=req.pdu_name, id=req.request_id, err=req.error_status,
                             idx=req.error_index, oids=[v[0] for v in req.varbinds],
                             vals=[(v[1], v[2]) for v in req.varbinds])
        self.record.append(entry)
        del self.record[:-10000]

    def note(self, text):
        if self.record:
            self.record[-1].setdefault('notes', []).append(text)

    # --- SAP and RIP ----------------------------------------------------
    def sap_entry(self, overrides=None):
        return traps.sap_entry(self, overrides)

    def _schedule_sap(self, first=None):
        """The next periodic advertisement: after first seconds, else after the interval."""
        if self._sap_timer:
            self._sap_timer.cancel()
            self._sap_timer = None
        if self.sap_interval > 0:
            delay = self.sap_interval if first is None else first
            self._sap_timer = self.sim.timers.after(delay, self._periodic_sap)

    def _periodic_sap(self):
        self._sap_timer = None
        if not self.modes.silent():
            self.advertise()
        self._schedule_sap()

    def advertise(self):
        """Broadcasts one general service response."""
        dst = ipx.Address(self.sim.settings.network, ipx.BROADCAST_NODE, ipx.SOCKET_SAP)
        self.station.send(dst, ipx.SOCKET_SAP, sap.response([self.sap_entry()]))

    def _silent(self):
        if self.modes.silent():
            self.note('silent')
            return True
        return False

    def _only_download(self):
        """Silent, or in a download mode: then only SAP, native requests and SPX are answered."""
        if self._silent():
            return True
        if self.modes.in_download_mode():
            self.note('download-mode')
            return True
        return False

    def _on_sap(self, pkt):
        if self._silent():
            return
        q = sap.parse_query(pkt.data)
        if q is None:
            return
        op, wanted = q
        if wanted not in (sap.ALL_TYPES, self.server_type):
            return
        applied = self.plan.take('sap', 'nearest' if op == sap.NEAREST_QUERY else 'general')
        replace = applied.first('replace')
        reply = sap.response([self.sap_entry(replace.params if replace else None)],
                             nearest=(op == sap.NEAREST_QUERY))
        self._reply(pkt, ipx.SOCKET_SAP, reply, applied, self.answer_delay)

    def _on_rip(self, pkt):
        if self._only_download():
            return
        nets = rip.parse_request(pkt.data)
        if nets is None:
            return
        if rip.ALL_NETWORKS in nets:
            routes = list(self.routes)
        else:
            routes = [r for r in self.routes if r[0] in nets]
        if not routes:
            return
        applied = self.plan.take('rip')
        for i in range(0, len(routes), rip.MAX_ENTRIES):
            self._reply(pkt, ipx.SOCKET_RIP, rip.response(routes[i:i + rip.MAX_ENTRIES]), applied,
                        self.answer_delay)

    # --- SNMP and native --------------------------------------------------
    def _on_snmp(self, pkt):
        if self._only_download():
            return
        req = snmp_agent.decode(pkt.data)
        if req is None:
            self.note('undecodable')
            return
        self.counters['snmp_in'] += 1
        applied = self.plan.take('snmp', req.pdu_name)
        resp = self.agent.answer(req, repeat_getnext=applied.has('repeat_getnext'))
        if resp is None:
            return
        if resp.error_status == snmp_agent.AUTH_FAILURE:
            self.counters['bad_community'] += 1
        f = applied.first('error_status')
        if f:
            resp.error_status = int(f.get('status', snmp_agent.GEN_ERR))
            resp.error_index = int(f.get('index', 1))
            resp.varbinds = [(o, k, v) for o, k, v in req.varbinds]
        f = applied.first('wrong_request_id')
        if f:
            resp.request_id += int(f.get('delta', 1))
        resp.varbinds = faults.reshape_bindings(applied, resp.varbinds)
        self._reply(pkt, ipx.SOCKET_SNMP, resp.encode(), applied)

    def _on_native(self, pkt):
        if self._silent():
            return
        applied = self.plan.take('native', '%d' % pkt.data[0] if pkt.data else None)
        if applied.no_reply:
            # lost on its way: a request that would change the mode changes nothing
            self._reply(pkt, ipx.SOCKET_NATIVE, b'', applied)
            return
        reply = self.native.answer(pkt.data)
        if reply is None:
            return
        self._reply(pkt, ipx.SOCKET_NATIVE, reply, applied)

    def _reply(self, pkt, local_socket, raw, applied, delay=0.0):
        if applied.no_reply:
            self.note(','.join(f.kind for f in applied.hits if f.kind in faults.NO_REPLY))
            if applied.has('restart'):
                self.restart()
            return
        raw = applied.mangle(raw)
        reply = ipx.Packet(pkt.src, self.station.address(local_socket), raw, ipx.PT_PEP)
        times = applied.sends()

        def send():
            for _ in range(times):
                if local_socket == ipx.SOCKET_SNMP:
                    self.counters['snmp_out'] += 1
                self.station.send_packet(reply)

        if applied.has('hold'):
            self.note('held')
            self.held.append(send)
        elif applied.has('delay'):
            self.note('delayed')
            self.sim.timers.after(float(applied.first('delay').get('ms', 5000)) / 1000.0, send)
            self.sim.wake()
        elif delay > 0:
            self.sim.timers.after(delay, send)
            self.sim.wake()
        else:
            send()

    def release(self):
        """Sends the replies kept by 'hold' faults; returns how many."""
        held, self.held = self.held, []
        for send in held:
            send()
        return len(held)

    def restart(self):
        """Starts again as after a power cycle: up time from 0, connections gone."""
        self.boot = time.monotonic()
        self.restarts += 1
        self.held = []
        self.spx.abort_all()
        self.downloads.reset()

    def close(self):
        if self._sap_timer:
            self._sap_timer.cancel()
        self.spx.abort_all()
        self.downloads.reset()
        self.station.close()


def _format_val(kind, value):
    if value is None:
        return '%s:-' % kind
    if isinstance(value, (bytes, bytearray)):
        return '%s:%s' % (kind, bytes(value).hex().upper() or '-')
    if isinstance(value, tuple):
        return '%s:%s' % (kind, snmp_agent.format_oid(value))
    return '%s:%d' % (kind, value)


def describe_entry(e):
    """One record entry as a line of key=value words."""
    words = ['%d' % e['n'], e['dir'], e['service'], 't=%.6f' % e['t'], 'peer=%r' % e['peer'],
             'socket=%04X' % e['socket'], 'ptype=%d' % e['ptype'], 'len=%d' % len(e['data'])]
    if 'pdu' in e:
        words += ['pdu=%s' % e['pdu'], 'id=%d' % e['id'], 'err=%d' % e['err'], 'idx=%d' % e['idx'],
                  'oids=%s' % (','.join(snmp_agent.format_oid(o) for o in e['oids']) or '-'),
                  'vals=%s' % (','.join(_format_val(k, v) for k, v in e['vals']) or '-')]
    if e.get('notes'):
        words.append('notes=%s' % ','.join(e['notes']))
    words.append('data=%s' % (e['data'].hex().upper() or '-'))
    return ' '.join(words)
