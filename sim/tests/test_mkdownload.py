"""The download tests' file writer (tests/devices/download/mkdownload.py), read back by a reader
of this test's own that follows the file format: the directory scan, the component records, the
image records and their checksums, and the fault each bad file of the tests carries."""
import hashlib
import importlib.util
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..',
                                     'tests', 'devices', 'download', 'mkdownload.py'))
_spec = importlib.util.spec_from_file_location('mkdownload', TOOL)
mk = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(mk)

KINDS = {'C': 1, 'I': 1, 'V': 2, 'S': 4, 'v': 4}


# ---- the reader ------------------------------------------------------------------------------

def hexval(b):
    """A hex field as a "%lx" conversion reads it: the leading hex digits."""
    digits = ''
    for ch in b.decode('latin-1'):
        if ch not in '0123456789abcdefABCDEF':
            break
        digits += ch
    return int(digits, 16) if digits else 0


def ishex(b):
    return all(chr(x) in '0123456789abcdefABCDEF' for x in b)


def scan(f):
    """The directory: entries of {letter, kind, size, header, offset}, as the scan finds them."""
    entries, sdat_allowed, no_sdir, dir_len, pos, last_l = [], True, True, 0, 0, None
    while True:
        start = f[pos:pos + 8]
        if len(start) < 8:
            raise ValueError('short read at %d' % pos)
        tag = start[:4]
        if tag not in (b'SDIR', b'SDAT'):
            end_l = last_l
            break
        length = hexval(start[6:8])
        if length < 8:
            raise ValueError('header length %d' % length)
        head = f[pos:pos + length]
        if tag == b'SDIR':
            no_sdir = False
        elif sdat_allowed and no_sdir:
            sdat_allowed = False
        else:
            end_l = length
            break
        letter = chr(head[8])
        entries.append({'letter': letter, 'kind': KINDS.get(letter, 0), 'size': hexval(head[9:17]),
                        'header': head[:66]})
        if not no_sdir:
            dir_len += length
        last_l = length
        pos += length
    at = dir_len
    for e in entries:
        e['offset'] = at
        at += e['size'] + end_l
    return entries, end_l


def sum16(data):
    s = 0
    for b in data:
        s = (s + b) % 65536
        s = (s * 2) % 65536 + s // 32768
    return (s or 0xFFFF) if data else 0


def records(f, start=0, end=None):
    """(data length field, checksum field, data, checksum right) of each record to end."""
    end = len(f) if end is None else end
    out, pos = [], start
    while pos < end:
        n, = struct.unpack('>H', f[pos:pos + 2])
        c, = struct.unpack('>H', f[pos + 6:pos + 8])
        data = f[pos + 8:pos + 8 + n]
        out.append((n, c, data, sum16(data) == c, pos + 8 + n))
        pos += 8 + n
    return out


def field(head, name):
    offset, width, _ = {'version': (4, 2, 0), 'length': (6, 2, 0), 'letter': (8, 1, 0),
                        'size': (9, 8, 0), 'hardware': (19, 4, 0), 'id': (23, 6, 0),
                        'driver_version': (29, 10, 0), 'required': (39, 10, 0)}[name]
    return head[offset:offset + width]


class MkDownloadTest(unittest.TestCase):
    def write(self, case=None, desc=None):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, 'f')
            args = ['--case', case] if case else ['--desc', json.dumps(desc)]
            out = subprocess.run([sys.executable, TOOL, path] + args, capture_output=True, text=True,
                                 timeout=60)
            self.assertEqual(out.returncode, 0, out.stderr)
            with open(path, 'rb') as fh:
                return fh.read(), json.loads(out.stdout)

    def check_component(self, f, e, manifest_entry):
        """The SDAT record repeats the entry's letter and size, and holds the data."""
        head = f[e['offset']:e['offset'] + 66]
        self.assertEqual(head[:4], b'SDAT')
        self.assertEqual((chr(head[8]), hexval(head[9:17])), (e['letter'], e['size']))
        data_at = e['offset'] + hexval(head[6:8])
        data = f[data_at:data_at + e['size']]
        self.assertEqual(len(data), e['size'])
        self.assertEqual(hashlib.sha256(data).hexdigest(), manifest_entry['sha256'])
        self.assertEqual((manifest_entry['offset'], manifest_entry['data_offset']),
                         (e['offset'], data_at))
        return data

    def test_a_package_reads_back_as_its_directory_says(self):
        f, m = self.write('package')
        entries, sdat_l = scan(f)
        self.assertEqual([(e['letter'], e['kind']) for e in entries], [('I', 1), ('V', 2), ('S', 4)])
        self.assertEqual(m['directory_length'], 3 * 64)
        for e, me in zip(entries, m['components']):
            h = e['header']
            self.assertEqual(h[:4], b'SDIR')
            self.assertEqual((field(h, 'version'), field(h, 'length'), field(h, 'hardware'),
                              field(h, 'id'), field(h, 'driver_version'), field(h, 'required')),
                             (b'10', b'40', b'056A', b'TR16\0\0', b'0104006002', b'0104000000'))
            data = self.check_component(f, e, me)
            if e['kind'] == 4:   # image records, no header record
                recs = records(data)
                self.assertEqual(len(recs), me['records'])
                self.assertTrue(all(r[3] and r[0] <= 512 for r in recs))
            else:
                self.assertNotIn(b'\0\0\0\0', [data[i:i + 4] for i in range(0, len(data), 534)])
        self.assertEqual(len(f), entries[-1]['offset'] + sdat_l + entries[-1]['size'])
        self.assertEqual(m['size'], len(f))

    def test_a_package_of_one_sdat_record_has_its_component_at_0(self):
        f, m = self.write('package-sdat')
        entries, _ = scan(f)
        self.assertEqual([(e['letter'], e['offset']) for e in entries], [('I', 0)])
        self.check_component(f, entries[0], m['components'][0])

    def test_an_image_file_is_records_behind_its_header_record(self):
        f, m = self.write('image')
        recs = records(f)
        n, _, data, good, end = recs[0]
        self.assertEqual((data[:13], struct.unpack('>H', data[13:15])[0],
                          struct.unpack('>I', data[15:19])[0], good),
                         (b'IMAGE HEADER\0', 0x056A, 4, True))
        self.assertEqual([r[0] for r in recs[1:]], [512] * 4 + [100])
        self.assertTrue(all(r[3] for r in recs))
        self.assertEqual((m['header_record'], m['records']), (end, 5))
        self.assertEqual(m['sha256'], hashlib.sha256(f[end:]).hexdigest())
        f, m = self.write('image-01cb')
        self.assertFalse(records(f)[0][2].upper().startswith(b'IMAGE HEADER'))
        self.assertEqual(m['sha256'], hashlib.sha256(f).hexdigest())

    def test_each_bad_file_carries_its_fault(self):
        def sdir(f, i=0):
            return f[i * 64:i * 64 + 66]

        def comp(f, letter):
            entries, _ = scan(f)
            return [e for e in entries if e['letter'] == letter][0]

        def comp_records(f, letter):
            e = comp(f, letter)
            at = e['offset'] + 64
            return records(f, at, at + e['size']), e

        checks = {
            'length-0': lambda f: hexval(f[6:8]) == 0,
            'length-7': lambda f: hexval(f[6:8]) == 7,
            'length-67': lambda f: hexval(f[6:8]) == 67 and f[67:71] == b'SDIR',
            'eleven-entries': lambda f: len(scan(f)[0]) == 11,
            'nonhex-size': lambda f: (not ishex(field(sdir(f), 'size'))
                                      and ishex(field(sdir(f, 1), 'size'))),
            'past-end': lambda f: (scan(f)[0][-1]['offset'] + 64 + scan(f)[0][-1]['size']
                                   == len(f) + 10),
            'zero-block': lambda f: [f[comp(f, 'I')['offset'] + 64 + 534 * k:][:4] == bytes(4)
                                     for k in range(3)] == [False, True, False],
            'sdat-mismatch': lambda f: chr(f[comp(f, 'I')['offset'] + 8]) == 'V',
            'image-bad-checksum': lambda f: [r[3] for r in records(f)] == [True, True, True, False],
            'image-record-513': lambda f: [r[0] for r in records(f)][1:] == [512, 513],
            'driver-bad-checksum': lambda f: [r[3] for r in comp_records(f, 'S')[0]] == [True, False],
            'driver-record-513': lambda f: [r[0] for r in comp_records(f, 'S')[0]] == [513],
            'driver-record-past-end': lambda f: (comp(f, 'S')['size'] == 1000
                                                 and comp_records(f, 'S')[0][1][4] > 1000 + 64
                                                 + comp(f, 'S')['offset']),
            'version-11': lambda f: {field(e['header'], 'version') for e in scan(f)[0]} == {b'11'},
            'no-code-image': lambda f: [e['kind'] for e in scan(f)[0]] == [2, 4],
            'code-lettered-c': lambda f: [e['letter'] for e in scan(f)[0]] == ['C', 'V'],
            'other-hardware': lambda f: [field(e['header'], 'hardware') for e in scan(f)[0]]
                                        == [b'056A', b'056B', b'056B'],
            'incompatible-driver': lambda f: (field(comp(f, 'I')['header'], 'required'),
                                              field(comp(f, 'V')['header'], 'driver_version'))
                                             == (b'0105000000', b'0104006002'),
        }
        good = {'package', 'package-code', 'package-sdat', 'image', 'image-01cb'}
        self.assertEqual(set(mk.CASES), good | set(checks))   # every case is checked
        sound = {kind: self.write(kind)[0] for kind in ('package', 'image')}

        def holds(check, f):
            try:
                return check(f)
            except (ValueError, IndexError, struct.error):
                return False

        for case, check in checks.items():
            f, _ = self.write(case)
            self.assertTrue(holds(check, f), case)
            # and the check sees the fault, not the file: the sound file of its kind fails it
            kind = mk.CASES[case].get('kind', 'package')
            self.assertFalse(holds(check, sound[kind]), case)

    def test_fields_can_be_written_over_and_bad_descriptions_refused(self):
        f, m = self.write(desc={'components': [{'letter': 'V', 'size': 10, 'hardware': 0x01a2,
                                                'id': 'ab12cd', 'driver_version': [2, 0, 5, 0x80, 1],
                                                'sdir': {'unread': 'xy'}}]})
        h = scan(f)[0][0]['header']
        self.assertEqual((field(h, 'hardware'), field(h, 'id'), field(h, 'driver_version'), h[17:19]),
                         (b'01A2', b'ab12cd', b'0200058001', b'xy'))
        for bad in ({'kind': 'archive'}, {'components': [{'letter': 'I', 'sdir': {'colour': 'x'}}]},
                    {'directory': False, 'components': [{'letter': 'I'}, {'letter': 'V'}]}):
            out = subprocess.run([sys.executable, TOOL, os.devnull, '--desc', json.dumps(bad)],
                                 capture_output=True, text=True, timeout=60)
            self.assertEqual(out.returncode, 2, bad)
            self.assertIn('bad description', out.stderr)


if __name__ == '__main__':
    unittest.main()
