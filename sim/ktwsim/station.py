"""An IPX station over UDP (node = UDP port big-endian and IPv4 address).

Unicasts reach the station on its own UDP socket; broadcasts go to a segment port
that every station binds with SO_REUSEADDR on the wildcard address (the simulator binds it
once for all its routers and hands each broadcast to every one of them).
"""
import os
import socket
import struct

from . import ipx

STANDARD_PORT = 213


class Settings:
    """Tunnel settings, from the environment; the defaults fit loopback."""

    def __init__(self, env=None):
        env = os.environ if env is None else env
        self.address = env.get('KTW_IPX_ADDRESS', '127.0.0.1')
        self.network = ipx.parse_net(env.get('KTW_IPX_NETWORK', '00000001'))
        self.segment_port = int(env.get('KTW_IPX_SEGMENT_PORT', '21300'))
        self.broadcast = env.get('KTW_IPX_BROADCAST', '127.255.255.255')
        self.peers = []
        for item in env.get('KTW_IPX_PEERS', '').replace(',', ' ').split():
            item = item.strip()
            if item:
                host, _, port = item.rpartition(':')
                self.peers.append((host, int(port)))


def segment_socket(settings):
    """A socket on the segment port that hears the broadcasts, or None without one."""
    if not settings.segment_port:
        return None
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
    s.bind(('', settings.segment_port))
    s.setblocking(False)
    return s


def parse_datagram(raw):
    """The IPX packet of one datagram, or None when it is no well-formed IPX packet."""
    if len(raw) > ipx.MAX_PACKET:
        return None
    pkt = ipx.Packet.parse(raw)
    if pkt is None or pkt.length != len(raw) or pkt.checksum != 0xFFFF:
        return None
    return pkt


def node_of(host, port):
    return struct.pack('>H', 0 if port == STANDARD_PORT else port) + socket.inet_aton(host)


def udp_of(node):
    port = struct.unpack('>H', node[:2])[0] or STANDARD_PORT
    return socket.inet_ntoa(node[2:6]), port


class Station:
    """One IPX station. handlers maps an IPX socket to fn(packet); the owner polls
    the station's sockets and calls receive() for each readable one."""

    def __init__(self, settings=None, network=None, port=0, capture=None, observer=None, address=None,
                 own_segment=True):
        self.settings = settings or Settings()
        self.network = bytes(network) if network is not None else self.settings.network
        self.capture = capture
        self.observer = observer  # fn(direction, packet), direction 'rx' or 'tx'
        self.handlers = {}
        self.unicast = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.unicast.setsockopt(socket.SOL_SOCKET, socket.SO_BROADCAST, 1)
        host = address or self.settings.address
        self.unicast.bind((host, port))
        self.port = self.unicast.getsockname()[1]
        self.node = node_of(host, self.port)
        self.segment = segment_socket(self.settings) if own_segment else None
        self.unicast.setblocking(False)
        self.closed = False
        if self.capture:
            self.capture.local_nodes.add(self.node)

    def sockets(self):
        return [self.unicast] + ([self.segment] if self.segment else [])

    def address(self, sock):
        return ipx.Address(self.network, self.node, sock)

    def close(self):
        if not self.closed:
            self.closed = True
            for s in self.sockets():
                s.close()

    def send(self, dst, src_socket, data, ptype=ipx.PT_PEP):
        """Sends one datagram; returns the packet, or None when it is too long."""
        pkt = ipx.Packet(dst, self.address(src_socket), data, ptype)
        return self.send_packet(pkt)

    def send_packet(self, pkt, raw=None):
        """Sends pkt (or raw bytes standing for it, e.g. a deliberately broken packet)."""
        if raw is None:
            if pkt.length > ipx.MAX_PACKET:
                return None
            raw = pkt.pack()
        if self.closed:
            return pkt
        if self.observer:
            self.observer('tx', pkt, raw)
        if self.capture:
            self.capture.write(raw)
        try:
            if pkt.dst.node == ipx.BROADCAST_NODE:
                if self.settings.segment_port:
                    self.unicast.sendto(raw, (self.settings.broadcast, self.settings.segment_port))
                for peer in self.settings.peers:
                    self.unicast.sendto(raw, peer)
            else:
                self.unicast.sendto(raw, udp_of(pkt.dst.node))
        except OSError:
            pass
        return pkt

    def receive(self, sock):
        """Reads one datagram from sock and hands it to the handler of its socket."""
        try:
            raw, _ = sock.recvfrom(4096)
        except (BlockingIOError, InterruptedError):
            return None
        except OSError:
            return None
        return self.deliver(raw)

    def deliver(self, raw):
        pkt = parse_datagram(raw)
        return None if pkt is None else self.deliver_packet(pkt, raw)

    def deliver_packet(self, pkt, raw):
        if pkt.src.node == self.node and pkt.src.net == self.network:
            return None  # our own broadcast
        if pkt.dst.node not in (self.node, ipx.BROADCAST_NODE):
            return None
        if pkt.dst.net not in (bytes(4), self.network):
            return None
        handler = self.handlers.get(pkt.dst.socket)
        if handler is None:
            return None
        if self.observer:
            self.observer('rx', pkt, raw)
        if self.capture:
            self.capture.write_received(raw, pkt)
        handler(pkt)
        return pkt

    def recv_blocking(self, timeout):
        """For test clients: waits for one packet on either socket and delivers it."""
        import select
        import time
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left < 0:
                return None
            r, _, _ = select.select(self.sockets(), [], [], left)
            for s in r:
                p = self.receive(s)
                if p is not None:
                    return p
