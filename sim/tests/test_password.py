import unittest

from helpers import FIXTURES  # noqa: F401  (sets the import path)
from ktwsim import constants, password


class PasswordTest(unittest.TestCase):
    def test_constants_file_is_read(self):
        c = constants.get()
        self.assertEqual(len(c.mix1), 31)
        self.assertEqual(len(c.mix2), 17)
        self.assertEqual(c.enterprise_oid[:6], (1, 3, 6, 1, 4, 1))

    def test_scramble_with_equal_lengths_is_its_own_inverse(self):
        src = bytes(range(66))
        for seed in (0, 1, 30, 31, 0xFFFF):
            self.assertEqual(password.scramble(password.scramble(src, 66, seed), 66, seed), src)

    def test_scramble_seed_wraps_in_16_bits(self):
        c = constants.get()
        out = password.scramble(b'\0', 2, 0xFFFF)
        self.assertEqual(out[0], c.mix1[0xFFFF % 31] ^ c.mix2[0])
        self.assertEqual(out[1], c.mix1[0] ^ c.mix2[1])

    def test_credentials_open_to_user_and_password(self):
        for user, pw, seed in (('root', '', 1), ('admin', 'secret', 0x7FFF), ('u' * 30, 'p' * 32, 9)):
            block = password.make_credentials(user, pw, seed)
            self.assertEqual(len(block), 69)
            self.assertEqual(block[0], 1)
            self.assertEqual(block[1:3], seed.to_bytes(2, 'big'))
            self.assertEqual(password.open_credentials(block), (user, pw))

    def test_text_community_is_no_credential_block(self):
        self.assertIsNone(password.open_credentials(b'public'))
        self.assertIsNone(password.open_credentials(b'\x02' + bytes(68)))

    def test_block_without_terminators_is_refused(self):
        seed = 5
        block = b'\x01' + seed.to_bytes(2, 'big') + password.scramble(b'x' * 66, 66, seed)
        self.assertIsNone(password.open_credentials(block))

    def test_radix64_lengths(self):
        for n, chars in ((19, 26), (3, 4), (1, 2), (2, 3), (0, 0)):
            self.assertEqual(len(password.radix64_encode(bytes(range(n)))), chars)

    def test_radix64_round_trip_and_bad_character(self):
        data = bytes(range(200, 219))
        self.assertEqual(password.radix64_decode(password.radix64_encode(data)), data)
        self.assertIsNone(password.radix64_decode('AB*D'))

    def test_password_forms(self):
        for pw in ('', 'a', 'exactly16chars!!'):
            for seed in (3, 32767):
                form = password.scramble_password(pw, seed)
                self.assertEqual(len(form), 19)
                self.assertEqual(password.unscramble_password(form), pw)
                text = password.password_text(pw, seed)
                self.assertEqual(len(text), 26)
                self.assertEqual(password.password_from_text(text), pw)

    def test_examples_of_the_console_header(self):
        # the worked examples in msglib/include/msglib/password.h, made by the console's own implementation
        self.assertEqual(password.scramble_password('abc', 0x1234).hex(' ').upper(),
                         '12 34 C7 9E C9 CD FD ED 00 EE F3 DA AC 6E 12 79 87 A1 D7')
        self.assertEqual(password.password_text('abc', 0x1234), 'EjTHnsnN_e0A7vParG4SeYeh1w')
        block = bytes.fromhex(
            '017FFF027B77E2A7002F4E186AB33FA2B637FDD1D126818BE631937AB65381A1C63CB3CFADB5894DB96A6037'
            '9948938914CDEB70855DDAAD7A6A43D561ACB3E71496F9F212')
        self.assertEqual(password.make_credentials('root', 'secret', 0x7FFF), block)
        self.assertEqual(password.open_credentials(block), ('root', 'secret'))

    def test_short_password_repeats_after_its_nul(self):
        form = password.scramble_password('ab', 0)
        plain = password.scramble(form[2:], 17, 0)
        self.assertEqual(plain[:6], b'ab\0ab\0')
