"""The configuration a second-generation or PLUS router holds, and what follows from it.

- A router described without a "CONFIG" document gets one made from its model: its name, the
  frame-type, IP and source-routing sections of its medium (Token Ring on K490-001 and
  K490-011), its profile's serial ports, the administrator password of its credential user
  root, and one section of the router's own that the console does not know ([Diagnostics]).
- The credential user root's password follows a stored [Security] AdminPass: whenever the
  document changes (an upload, a deletion, a clear) root logs in with the plain text of the
  scrambled-text value (an empty value: no password). A value that is no scrambled text
  leaves root as it was and is reported in `errors`.
- E.1.11.16.0 set to 2 clears the configuration: "CONFIG" is emptied and root's password
  with it. E.1.5.8.0 set to 2 clears the user list: "USERS" is emptied.
"""
from . import constants, password

CLEAR = 2
ADMIN_SEED = 0x1234  # the model's scrambled password: one seed, so that its text is stable


def E(*sub):
    return constants.get().enterprise_oid + tuple(sub)


def _frames(token_ring):
    """(section, enabled) of the IPX frame types the medium has."""
    if token_ring:
        return [('[Token_Ring:IPX_SNAP]', 0), ('[Token_Ring:IPX_8022]', 1)]
    return [('[Ethernet:IPX_8023]', 1), ('[Ethernet:IPX_ETHERII]', 0), ('[Ethernet:IPX_SNAP]', 0),
            ('[Ethernet:IPX_8022]', 0)]


def model_text(router):
    """The CONFIG document of the router's model, as CR LF lines."""
    token_ring = router.medium == 'token-ring'
    medium = 'Token_Ring' if token_ring else 'Ethernet'
    root = router.users.get('root', '')
    admin = password.password_text(root, ADMIN_SEED) if root else ''
    sections = [
        ('[System]', [('Name', router.name), ('RemoteBoot', '0'), ('GMTOffset', '0')]),
        ('[TCP/IP]', [('Enabled', '1'), ('DefaultRoute', ''), ('DomainNameServer', ''), ('TimeServer', ''),
                      ('NoUDPChecksums', '0'), ('ZeroFillBroadcast', '0'), ('AcceptClientAddr', '0')]),
        ('[Netware]', [('Enabled', '1'), ('Autosense', '1')]),
    ]
    for header, enabled in _frames(token_ring):
        sections.append((header, [('Enabled', str(enabled)), ('Network', '0x00000000'), ('Locked', '0')]))
    sections += [
        ('[DialIn:IPX]', [('Network', '0x00000000'), ('Locked', '0'), ('NBForward', '0')]),
        ('[Security]', [('DefaultBinderyServer', ''), ('DefaultType', 'internal'), ('AdminPass', admin)]),
        ('[SNMP]', [('sysName', router.name), ('sysLocation', ''), ('sysContact', ''),
                    ('TrapHostAddrType', 'None'), ('TrapHostAddr', ''), ('TrustedHostAddrType', 'None'),
                    ('TrustedHostAddr', ''), ('CommunityName', 'public'), ('CommunityAccess', 'read-only'),
                    ('CommunityName2', 'tundral'), ('CommunityAccess2', 'clear-statistics'),
                    ('CommunityName3', 'gorse'), ('CommunityAccess3', 'configure'),
                    ('CommunityName4', 'welks'), ('CommunityAccess4', 'read-only'),
                    ('CommunityName5', ''), ('CommunityAccess5', 'none')]),
        ('[Serial*]', [('Enabled', '1'), ('Name', 'Dialin'), ('ModemName', '<No Modem Selected>'),
                       ('AnswerInit', ''), ('Flow', 'None'), ('Rate', '9600')]),
    ]
    # The profile's ports: a name without blanks (a port name has none), off when disabled.
    for n, port in enumerate(router.profile['ports'], 1):
        lines = [('Name', ''.join(port['name'].split()))]
        if int(port.get('state', 3)) == 1:
            lines.append(('Enabled', '0'))
        sections.append(('[Serial%d]' % n, lines))
    sections += [
        ('[Log]', [('InternalPrio', '8'), ('ExternalPrio', '1')]),
        ('[%s:IP]' % medium, [('Address', ''), ('NetMask', ''), ('Broadcast', '')]),
    ]
    if token_ring:
        sections.append(('[Token_Ring:SR]', [('Enabled', '0')]))
    sections += [
        ('[Bridge]', [('Enabled', '1'), ('ExternalRing', '001' if token_ring else ''),
                      ('InternalRing', '002' if token_ring else ''), ('BridgeNumber', '0'),
                      ('LLCSAPTypes', '0xF0,0x00,0x02,0x04,0x05,0x08,0xE4,0xF4,0xF5')]),
        ('[DialIn]', [('Enabled', '1'), ('Timeout', '5')]),
        ('[DialOut]', [('Enabled', '0'), ('Timeout', '5')]),
        ('[Diagnostics]', [('TraceLevel', '0'), ('TraceBuffer', '4096')]),
    ]
    out = []
    for header, lines in sections:
        out.append(header + '\r\n')
        out.extend('%s=%s\r\n' % kv for kv in lines)
        out.append('\r\n')
    return ''.join(out)


def admin_pass(router):
    """The stored [Security] AdminPass value (the last one), or None when the document has none."""
    doc = router.files.store.get('CONFIG')
    found = None
    for header, lines in doc.sections if doc else []:
        if header is not None and header.strip().lower() == '[security]':
            for key, value in lines:
                if value is not None and key.strip().lower() == 'adminpass':
                    found = value.strip()
    return found


def sync_admin(router):
    """root's password after the document changed."""
    value = admin_pass(router)
    if value is None:
        return
    plain = password.password_from_text(value) if value else ''
    if plain is None:
        errors = router.sim.errors
        errors.append('%s: [Security] AdminPass is no scrambled password text: %s' % (router.name, value))
        del errors[:-20]
        return
    router.users['root'] = plain


def clear_configuration(router):
    router.files.store.kill('CONFIG')
    router.users['root'] = ''


def install(router, desc):
    """The model's document, the password that follows it, and the two clears."""
    if router.generation == 'first':
        return
    store = router.files.store
    if 'CONFIG' not in {k.upper() for k in (desc.get('files') or {})}:
        doc = store.get('CONFIG')
        doc.merge(model_text(router))
        doc.finish()
    sync_admin(router)
    router.files.on_change = lambda name: sync_admin(router) if name.upper() == 'CONFIG' else None

    def setter(obj, action):
        def set_value(value):
            obj.value = value
            if value == CLEAR:
                action(router)
        return set_value

    for oid, action in ((E(1, 11, 16, 0), clear_configuration),
                        (E(1, 5, 8, 0), lambda r: r.files.store.kill('USERS'))):
        obj = router.tree.get(oid)
        if obj is not None:
            obj.setter = setter(obj, action)
