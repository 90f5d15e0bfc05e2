"""IPX packets, addresses and the pcap capture."""
import collections
import struct
import threading
import time

HEADER_SIZE = 30
MAX_PACKET = 576
MAX_DATA = MAX_PACKET - HEADER_SIZE
BROADCAST_NODE = b'\xff' * 6

SOCKET_SAP = 0x452
SOCKET_RIP = 0x453
SOCKET_NATIVE = 0x829D
SOCKET_FILE = 0x829E
SOCKET_SNMP = 0x900F
SOCKET_TRAP = 0x9010

PT_PEP = 4
PT_SPX = 5


class Address:
    """An IPX address: 4-byte network, 6-byte node, socket (host order)."""
    __slots__ = ('net', 'node', 'socket')

    def __init__(self, net, node, socket):
        self.net = bytes(net)
        self.node = bytes(node)
        self.socket = socket
        if len(self.net) != 4 or len(self.node) != 6:
            raise ValueError('bad IPX address')

    def __eq__(self, other):
        return isinstance(other, Address) and (self.net, self.node, self.socket) == (
            other.net, other.node, other.socket)

    def __hash__(self):
        return hash((self.net, self.node, self.socket))

    def __repr__(self):
        return '%s:%s:%04X' % (self.net.hex().upper(), self.node.hex().upper(), self.socket)

    def pack(self):
        return self.net + self.node + struct.pack('>H', self.socket)

    @classmethod
    def unpack(cls, b):
        return cls(b[0:4], b[4:10], struct.unpack('>H', b[10:12])[0])


class Packet:
    """One IPX datagram."""
    __slots__ = ('checksum', 'tc', 'ptype', 'dst', 'src', 'data')

    def __init__(self, dst, src, data, ptype=PT_PEP, tc=0, checksum=0xFFFF):
        self.dst, self.src, self.data = dst, src, bytes(data)
        self.ptype, self.tc, self.checksum = ptype, tc, checksum

    @property
    def length(self):
        return HEADER_SIZE + len(self.data)

    def pack(self):
        return (struct.pack('>HHBB', self.checksum, self.length, self.tc, self.ptype)
                + self.dst.pack() + self.src.pack() + self.data)

    @classmethod
    def parse(cls, raw):
        """The packet in raw, or None when raw is no well-formed IPX packet."""
        if len(raw) < HEADER_SIZE:
            return None
        checksum, length, tc, ptype = struct.unpack('>HHBB', raw[:6])
        if length < HEADER_SIZE or length > len(raw):
            return None
        return cls(Address.unpack(raw[6:18]), Address.unpack(raw[18:30]), raw[HEADER_SIZE:length],
                   ptype, tc, checksum)


def parse_net(text):
    if isinstance(text, int):
        return struct.pack('>I', text)
    t = str(text).strip()
    if t.lower().startswith('0x'):
        t = t[2:]
    return struct.pack('>I', int(t, 16))


def parse_node(text):
    t = str(text).replace(':', '').replace('-', '').strip()
    b = bytes.fromhex(t)
    if len(b) != 6:
        raise ValueError('a node has 6 octets: ' + str(text))
    return b


class Capture:
    """Writes IPX packets to a pcap file in Ethernet II framing (type 0x8137)."""

    def __init__(self, path):
        self._f = open(path, 'wb')
        self._lock = threading.Lock()
        self.local_nodes = set()   # stations of this process: their sends are written once
        self._recent = collections.deque(maxlen=64)
        self._f.write(struct.pack('<IHHiIII', 0xA1B2C3D4, 2, 4, 0, 0, 65535, 1))
        self._f.flush()

    def write(self, raw):
        p = Packet.parse(raw)
        if p is None:
            return
        # a source MAC may not be a group address: the group bit of the node's first octet is cleared
        src_mac = bytes([p.src.node[0] & 0xFE]) + p.src.node[1:]
        frame = p.dst.node + src_mac + b'\x81\x37' + raw
        now = time.time()
        with self._lock:
            if self._f.closed:
                return
            self._f.write(struct.pack('<IIII', int(now), int((now % 1) * 1e6), len(frame), len(frame)))
            self._f.write(frame)
            self._f.flush()

    def write_received(self, raw, pkt):
        """A received packet, unless a station of ours sent it or another of ours took it."""
        if pkt.src.node in self.local_nodes:
            return
        if pkt.dst.node == BROADCAST_NODE:
            with self._lock:
                if raw in self._recent:
                    return
                self._recent.append(raw)
        self.write(raw)

    def close(self):
        with self._lock:
            self._f.close()
