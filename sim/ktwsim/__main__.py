"""k490sim: runs simulated routers; commands on standard input, answers on standard output."""
import argparse
import signal
import sys
import threading

from . import control, sim


def main(argv=None):
    ap = argparse.ArgumentParser(prog='k490sim', description=__doc__)
    ap.add_argument('--config', help='JSON file: {"routers": [description, ...]}')
    ap.add_argument('--router', action='append', default=[], help='one router description (JSON)')
    ap.add_argument('--generate', action='append', default=[],
                    help='a fleet of routers from a profile (JSON)')
    ap.add_argument('--capture', help='write every datagram to this pcap file')
    ap.add_argument('--serve', action='store_true', help='no control input: run until stopped')
    args = ap.parse_args(argv)

    s = sim.Simulator(capture=args.capture)
    ctl = control.Control(s)
    out = sys.stdout

    def answer(lines):
        for line in lines:
            out.write(line + '\n')
        out.flush()

    commands = ((['load ' + args.config] if args.config else []) + ['add ' + d for d in args.router]
                + ['generate ' + g for g in args.generate])
    for cmd in commands:
        lines = ctl.handle(cmd)
        if lines[0].startswith('err'):  # a bad description ends the program before it serves
            sys.stderr.write('k490sim: %s\n' % lines[0][4:])
            s.stop()
            return 2
        answer(lines[1:] if cmd.startswith(('load', 'generate')) else [lines[0][3:]])
    s.start()
    answer(['ready %d' % s.settings.segment_port])
    try:
        if args.serve:
            stop = threading.Event()
            signal.signal(signal.SIGTERM, lambda *a: stop.set())
            try:
                stop.wait()
            except KeyboardInterrupt:
                pass
        else:
            for line in sys.stdin:
                answer(ctl.handle(line))
                if ctl.done:
                    break
    finally:
        s.stop()
    return 0


if __name__ == '__main__':
    sys.exit(main())
