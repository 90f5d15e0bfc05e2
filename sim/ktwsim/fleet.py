"""Fleets of routers: generated descriptions and advertisements of the whole fleet.

A generated fleet is a list of ordinary router descriptions; `answer_delay_ms` spaces out the
answers of its routers to a query and their advertisements, so that a listener with a few
receive buffers hears every one of them."""
import gc
import re
import resource

from . import ipx, router

# One server type of every generation, in the order a fleet cycles through them.
ALL_TYPES = ['K490-001', 'K490-002', 'K490-011', 'K490-012', '0x01CB', '0x01CC', '0x01CD',
             '0x056C', '0x056D']
PROFILE_KEYS = ('count', 'name', 'first', 'types', 'networks', 'socket', 'hops', 'sap_interval',
                'spread_ms')
MAX_COUNT = 5000


def raise_open_file_limit():
    """Lifts the soft limit of open files to the hard one (a router holds one socket)."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if hard == resource.RLIM_INFINITY or soft < hard:
        try:
            resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
        except (ValueError, OSError):
            pass
    return resource.getrlimit(resource.RLIMIT_NOFILE)[0]


def fleet_name(pattern, number):
    """The pattern with each run of '#' replaced by the number, zero-padded to the run's
    width; without a '#', the number is appended."""
    if '#' not in pattern:
        return '%s%d' % (pattern, number)
    return re.sub(r'#+', lambda m: '%0*d' % (len(m.group(0)), number), pattern)


def _number(profile, key, default, low):
    value = profile.get(key, default)
    value = value if isinstance(value, (int, float)) else int(str(value), 0)
    if value < low:
        raise ValueError('%s is at least %s' % (key, low))
    return value


def generate(profile):
    """The router descriptions of a fleet profile (checked whole before any router exists)."""
    if not isinstance(profile, dict):
        raise ValueError('a fleet profile is a JSON object')
    unknown = sorted(set(profile) - set(PROFILE_KEYS))
    if unknown:
        raise ValueError('unknown fleet key %s' % unknown[0])
    if 'count' not in profile:
        raise ValueError('a fleet needs a count')
    count = int(_number(profile, 'count', 0, 1))
    if count > MAX_COUNT:
        raise ValueError('a fleet has at most %d routers' % MAX_COUNT)
    first = int(_number(profile, 'first', 1, 0))
    spread = float(_number(profile, 'spread_ms', 0, 0))
    types = profile.get('types', ALL_TYPES)
    if not isinstance(types, list) or not types:
        raise ValueError('types is a list of server types')
    for t in types:
        router.parse_type(t)
    networks = profile.get('networks', [])
    if not isinstance(networks, list):
        raise ValueError('networks is a list')
    for n in networks:
        ipx.parse_net(n['network'])
    pattern = str(profile.get('name', 'FLEET-####'))
    out = []
    for i in range(count):
        d = {'name': fleet_name(pattern, first + i), 'type': types[i % len(types)],
             'sap_interval': profile.get('sap_interval', 60), 'answer_delay_ms': i * spread}
        for key in ('socket', 'hops'):
            if key in profile:
                d[key] = profile[key]
        if networks:
            n = networks[i % len(networks)]
            d['network'] = n['network']
            d['routes'] = [{'network': n['network'], 'hops': n.get('hops', 1),
                            'ticks': n.get('ticks', 2)}]
        out.append(d)
    return out


def add_fleet(sim, profile):
    """Adds every router of the profile, or none of them."""
    descs = generate(profile)
    taken = [d['name'] for d in descs if d['name'] in sim.routers]
    if taken:
        raise ValueError('a router named %s exists' % taken[0])
    added = []
    try:
        for d in descs:
            added.append(sim.add_router(d))
    except Exception:
        for r in added:
            sim.remove_router(r.name)
        raise
    # The fleet's objects live as long as it does. A full collection over them (some 150 ms
    # for 1,000 routers) would stop every answer and send the ones due meanwhile in one
    # burst; frozen, the collector no longer walks them.
    gc.collect()
    gc.freeze()
    return added


def advertise_all(sim):
    """Every router that is not silent (down, restarting) advertises, each after its answer
    delay; the count."""
    n = 0
    for r in sim.routers.values():
        if r.modes.silent():
            continue
        if r.answer_delay > 0:
            sim.timers.after(r.answer_delay, r.advertise)
        else:
            r.advertise()
        n += 1
    sim.wake()
    return n

