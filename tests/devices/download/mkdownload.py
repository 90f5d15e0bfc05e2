#!/usr/bin/env python3
"""Writes system-software files for the download tests from a small description: packages
(.PKG: a directory of SDIR records, then each component behind its SDAT header) and image
files (.S: checksummed records behind a header record). Any header field or record can be set
wrong on purpose, to make the bad files the tests need.

    mkdownload.py OUT (--case NAME | --desc JSON | --desc @FILE)
    mkdownload.py --list

It prints a manifest (JSON): where each component lies and the SHA-256 of the bytes that a
download sends of it (a raw component's data; a record component's records; an image file's
records after its header record).

Package description (every key but "components" optional):
  {"kind": "package", "version": 16, "header_length": 64, "sdat_length": 64, "directory": true,
   "hardware": "056A", "id": "TR16", "cut": 0, "components": [COMPONENT, ...]}
COMPONENT: {"letter": "I", "size": 4000} for a raw component (C, I, V, anything else), or
  {"letter": "S", "records": 3, "record_size": 512} for one of image records (S, v); also
  "data" (hex), "zero_block" (a 534-byte block that starts with four zero bytes), "declared"
  (the size both headers state), "hardware", "id", "driver_version" and "required" (5 bytes:
  10 hex digits or a list), "version", "header_length" (its SDIR record's), and "sdir"/"sdat"
  ({FIELD: text} written over a field of that header).
Image description:
  {"kind": "image", "hardware": "0x056A", "header": true, "header_text": "IMAGE HEADER",
   "header_value": 4, "records": 5 or [RECORD, ...], "record_size": 512, "cut": 0}
RECORD: {"size": n} or {"data": hex}, with "length" (the length field), "checksum" and
  "unread" (8 hex digits) set instead of their true values.
"""
import argparse
import hashlib
import json
import struct
import sys

# Header fields: name -> (offset, width, the byte that pads a shorter text)
FIELDS = {
    'tag': (0, 4, b' '), 'version': (4, 2, b'0'), 'length': (6, 2, b'0'), 'letter': (8, 1, b' '),
    'size': (9, 8, b'0'), 'unread': (17, 2, b' '), 'hardware': (19, 4, b'0'),
    'id': (23, 6, b'\0'), 'driver_version': (29, 10, b'0'), 'required': (39, 10, b'0'),
}
FIELDS_END = 49
FIXED_START = 8
KIND_OF_LETTER = {'C': 1, 'I': 1, 'V': 2, 'S': 4, 'v': 4}
RECORD_LETTERS = ('S', 'v')
BLOCK = 534            # a raw component goes out in blocks of this many bytes
RECORD_HEADER = 8
IMAGE_HEADER_VALUE = 4

PACKAGE_DEFAULTS = {'version': 0x10, 'header_length': 64, 'directory': True, 'hardware': '056A',
                    'id': 'TR16', 'driver_version': '0104006002', 'required': '0104000000',
                    'cut': 0}


def checksum(data):
    """The image record checksum: add each byte, then rotate the 16-bit sum left by one bit."""
    if not data:
        return 0
    s = 0
    for b in data:
        s = (s + b) & 0xFFFF
        s = ((s << 1) & 0xFFFF) | (s >> 15)
    return s if s else 0xFFFF


def fill(size, seed):
    """Data without a zero byte, different for each seed."""
    return bytes((i * 31 + seed * 17) % 251 + 1 for i in range(size))


def version_text(v):
    if isinstance(v, str):
        return v
    return ''.join('%02X' % b for b in v)


def build_record(spec, seed, address):
    if 'data' in spec:
        data = bytes.fromhex(spec['data'])
    else:
        data = fill(int(spec.get('size', 512)), seed)
    n = int(spec.get('length', len(data)))
    c = int(spec['checksum']) if 'checksum' in spec else checksum(data)
    unread = bytes.fromhex(spec['unread']) if 'unread' in spec else struct.pack('>I', address)
    return struct.pack('>H4sH', n, unread, c) + data


def build_records(records, record_size, seed):
    """Records of a count (data of record_size bytes each) or of a list of record specs."""
    if isinstance(records, int):
        records = [{'size': record_size}] * records
    out, address = b'', 0
    for i, spec in enumerate(records):
        r = build_record(spec, seed * 100 + i, address)
        out += r
        address += len(r) - RECORD_HEADER
    return out, len(records)


def component_data(c, index):
    if 'data' in c:
        data = bytes.fromhex(c['data'])
        count = None
    elif c['letter'] in RECORD_LETTERS or 'records' in c:
        data, count = build_records(c.get('records', 1), int(c.get('record_size', 512)), index + 1)
    else:
        data, count = fill(int(c.get('size', 1000)), index + 1), None
    if 'zero_block' in c:
        b = bytearray(data)
        at = int(c['zero_block']) * BLOCK
        b[at:at + 4] = bytes(4)
        data = bytes(b)
    return data, count


def header(tag, c, pkg, length, size):
    hardware = c.get('hardware', pkg['hardware'])
    values = {
        'tag': tag, 'version': '%02X' % int(c.get('version', pkg['version'])),
        'length': '%02X' % length, 'letter': c['letter'], 'size': '%08X' % size, 'unread': '',
        'hardware': '%04X' % hardware if isinstance(hardware, int) else hardware,
        'id': c.get('id', pkg['id']),
        'driver_version': version_text(c.get('driver_version', pkg['driver_version'])),
        'required': version_text(c.get('required', pkg['required'])),
    }
    overrides = c.get(tag.lower(), {})
    unknown = set(overrides) - set(FIELDS)
    if unknown:
        raise ValueError('no header field %s' % ', '.join(sorted(unknown)))
    values.update(overrides)
    buf = bytearray(max(length, FIELDS_END))
    for name, (offset, width, pad) in FIELDS.items():
        text = values[name].encode('latin-1')[:width]
        buf[offset:offset + width] = text + pad * (width - len(text))
    return bytes(buf[:max(length, FIXED_START)])


def package(desc):
    pkg = dict(PACKAGE_DEFAULTS)
    pkg.update({k: v for k, v in desc.items() if k != 'components'})
    comps = desc['components']
    if not pkg['directory'] and len(comps) != 1:
        raise ValueError('a package without a directory holds one component')
    sdat_length = int(pkg.get('sdat_length', pkg['header_length']))
    out = b''
    sdir_at = []
    parts = []
    for i, c in enumerate(comps):
        data, count = component_data(c, i)
        parts.append((data, count, int(c.get('declared', len(data)))))
    if pkg['directory']:
        for c, (data, count, declared) in zip(comps, parts):
            sdir_at.append(len(out))
            out += header('SDIR', c, pkg, int(c.get('header_length', pkg['header_length'])), declared)
    manifest = []
    for i, (c, (data, count, declared)) in enumerate(zip(comps, parts)):
        offset = len(out)
        out += header('SDAT', c, pkg, sdat_length, declared) + data
        entry = {'entry': i, 'letter': c['letter'], 'kind': KIND_OF_LETTER.get(c['letter'], 0),
                 'sdir': sdir_at[i] if sdir_at else None, 'offset': offset,
                 'data_offset': offset + max(sdat_length, FIXED_START), 'size': len(data),
                 'sha256': hashlib.sha256(data).hexdigest()}
        if count is not None:
            entry['records'] = count
        manifest.append(entry)
    return out, {'kind': 'package', 'directory_length': manifest[0]['offset'] if manifest else 0,
                 'components': manifest}


def image(desc):
    hardware = desc.get('hardware', 0x056A)
    hardware = int(hardware, 0) if isinstance(hardware, str) else int(hardware)
    head = b''
    if desc.get('header', True):
        text = desc.get('header_text', 'IMAGE HEADER').encode('latin-1')
        data = text + b'\0' + struct.pack('>HI', hardware, int(desc.get('header_value',
                                                                       IMAGE_HEADER_VALUE)))
        head = build_record({'data': data.hex()}, 0, 0)
    body, count = build_records(desc.get('records', 5), int(desc.get('record_size', 512)), 1)
    return head + body, {'kind': 'image', 'header_record': len(head), 'records': count,
                         'sha256': hashlib.sha256(body).hexdigest()}


def build(desc):
    """The file's bytes and its manifest."""
    kind = desc.get('kind', 'package')
    if kind not in ('package', 'image'):
        raise ValueError('kind is package or image')
    data, manifest = package(desc) if kind == 'package' else image(desc)
    cut = int(desc.get('cut', 0))
    if cut:
        data = data[:-cut]
    manifest.update(size=len(data), cut=cut, sha256_file=hashlib.sha256(data).hexdigest())
    return data, manifest


def _package(*components, **keys):
    return dict(kind='package', components=list(components), **keys)


CODE = {'letter': 'I', 'size': 4000}
DRIVER = {'letter': 'V', 'size': 1000}
PROM_DRIVER = {'letter': 'S', 'records': 3}

# Files the tests use by name: the good ones first, then one for each fault a check refuses.
CASES = {
    'package': _package(CODE, DRIVER, PROM_DRIVER),
    'package-code': _package(CODE),
    'package-sdat': _package(CODE, directory=False),
    'image': {'kind': 'image', 'records': [{'size': 512}] * 4 + [{'size': 100}]},
    'image-01cb': {'kind': 'image', 'header': False, 'records': 3},
    'length-0': _package(dict(CODE, header_length=0), DRIVER),
    'length-7': _package(dict(CODE, header_length=7), DRIVER),
    'length-67': _package(dict(CODE, header_length=67), DRIVER),
    'eleven-entries': _package(CODE, *[dict(DRIVER, size=100)] * 10),
    'nonhex-size': _package(dict(CODE, sdir={'size': '00000F9G'}), DRIVER),
    'past-end': _package(DRIVER, CODE, cut=10),
    'zero-block': _package(dict(CODE, zero_block=1), DRIVER),
    'sdat-mismatch': _package(dict(CODE, sdat={'letter': 'V'}), DRIVER),
    'image-bad-checksum': {'kind': 'image', 'records': [{'size': 512}] * 2 + [{'size': 50,
                                                                               'checksum': 1}]},
    'image-record-513': {'kind': 'image', 'records': [{'size': 512}, {'size': 513}]},
    'driver-bad-checksum': _package(CODE, {'letter': 'S', 'records': [{'size': 512},
                                                                     {'size': 50, 'checksum': 1}]}),
    'driver-record-513': _package(CODE, {'letter': 'S', 'records': [{'size': 513}]}),
    'driver-record-past-end': _package(CODE, dict(PROM_DRIVER, declared=1000)),
    'version-11': _package(CODE, DRIVER, PROM_DRIVER, version=0x11),
    'no-code-image': _package(DRIVER, PROM_DRIVER),
    'code-lettered-c': _package(dict(CODE, letter='C'), DRIVER),
    'other-hardware': _package(CODE, dict(DRIVER, hardware='056B'),
                               dict(PROM_DRIVER, hardware='056B')),
    'incompatible-driver': _package(dict(CODE, required='0105000000'), DRIVER, PROM_DRIVER),
}


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('out', nargs='?', help='the file to write')
    ap.add_argument('--case', choices=sorted(CASES), help='a file the tests use by name')
    ap.add_argument('--desc', help='a description: JSON text, or @FILE')
    ap.add_argument('--list', action='store_true', help='the names of the cases')
    a = ap.parse_args(argv)
    if a.list:
        print('\n'.join(CASES))
        return 0
    if not a.out or bool(a.case) == bool(a.desc):
        ap.error('OUT and one of --case or --desc')
    if a.case:
        desc = CASES[a.case]
    elif a.desc.startswith('@'):
        with open(a.desc[1:], encoding='utf-8') as f:
            desc = json.load(f)
    else:
        desc = json.loads(a.desc)
    try:
        data, manifest = build(desc)
    except (KeyError, TypeError, ValueError) as e:
        sys.stderr.write('mkdownload: bad description: %s\n' % e)
        return 2
    with open(a.out, 'wb') as f:
        f.write(data)
    manifest['file'] = a.out
    print(json.dumps(manifest, indent=1))
    return 0


if __name__ == '__main__':
    sys.exit(main())
