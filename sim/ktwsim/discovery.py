"""Discovery events: a router going down (hop 16, then silence) and coming back, and RIP
advertisements of its routes with hop 16 for the networks that are gone."""
from . import ipx, rip

FOREVER = float('inf')


def down(r):
    """Advertises hop 16 once, then answers nothing and stops advertising."""
    r.hops = 16
    r.advertise()
    r.saved_interval = getattr(r, 'saved_interval', None) or r.sap_interval
    r.sap_interval = 0
    r._schedule_sap()
    r.modes.silent_until = FOREVER


def up(r):
    """Answers again with hop 1 and advertises at once, at its old pace."""
    r.modes.silent_until = 0.0
    r.hops = 1
    interval = getattr(r, 'saved_interval', None)
    if interval:
        r.sap_interval = interval
        r.saved_interval = None
    r._schedule_sap()
    r.advertise()


def advertise_routes(r, gone=()):
    """Broadcasts one RIP response of the router's routes; networks in gone (4-byte numbers)
    go out with hop 16."""
    routes = [(n, 16 if n in gone else h, t) for n, h, t in r.routes]
    routes += [(n, 16, 0) for n in gone if n not in [x[0] for x in r.routes]]
    if not routes:
        return 0
    dst = ipx.Address(r.sim.settings.network, ipx.BROADCAST_NODE, ipx.SOCKET_RIP)
    for i in range(0, len(routes), rip.MAX_ENTRIES):
        r.station.send(dst, ipx.SOCKET_RIP, rip.response(routes[i:i + rip.MAX_ENTRIES]))
    return len(routes)
