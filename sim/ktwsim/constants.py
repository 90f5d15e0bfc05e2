"""Program constants shared with the console (data/msglib-constants.ini)."""
import configparser
import os

_HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_INI = os.path.normpath(os.path.join(_HERE, '..', '..', 'data', 'msglib-constants.ini'))


def _hex_bytes(text):
    return bytes(int(t, 16) for t in text.split())


class Constants:
    def __init__(self, path=None):
        path = path or os.environ.get('KTW_CONSTANTS_FILE') or DEFAULT_INI
        cp = configparser.ConfigParser(inline_comment_prefixes=(';',))
        with open(path, encoding='latin-1') as f:
            cp.read_file(f)
        self.mix1 = _hex_bytes(cp['Scrambler']['MixTable1'])
        self.mix2 = _hex_bytes(cp['Scrambler']['MixTable2'])
        self.alphabet = cp['Radix64']['Alphabet'].strip()
        self.enterprise = int(cp['Enterprise']['Number'])
        if len(self.mix1) != 31 or len(self.mix2) != 17 or len(set(self.alphabet)) != 64:
            raise ValueError('malformed constants file ' + path)

    @property
    def enterprise_oid(self):
        return (1, 3, 6, 1, 4, 1, self.enterprise)


_constants = None


def get():
    global _constants
    if _constants is None:
        _constants = Constants()
    return _constants
