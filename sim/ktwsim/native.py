"""The routers' native configuration protocol on socket 0x829D.

A request is the IPX data of one datagram whose first byte is the request code; the
reply is one datagram of at most 546 bytes. Handlers are registered per code:
handler(router, request bytes) returns the reply bytes, or None for no reply."""

from . import ipx

HANDLERS = {}


def handler(code):
    """Registers fn as the handler of a request code for every router."""
    def reg(fn):
        HANDLERS[code] = fn
        return fn
    return reg


class Native:
    def __init__(self, router):
        self.router = router
        self.handlers = dict(HANDLERS)   # a router may replace or add its own

    def answer(self, data):
        if not data:
            return None
        fn = self.handlers.get(data[0])
        if fn is None:
            return None
        reply = fn(self.router, bytes(data))
        if reply is not None and len(reply) > ipx.MAX_DATA:
            raise ValueError('native reply over %d bytes' % ipx.MAX_DATA)
        return reply
