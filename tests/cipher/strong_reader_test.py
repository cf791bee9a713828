#!/usr/bin/python3
"""Tessel's strong files held to a reader and writer made from the format notes alone.

Usage: strong_reader_test.py TESSEL_CLI [unittest arguments]

Both directions are checked: the reader opens the known-answer file and what tessel-cli writes;
tessel-cli opens what the writer makes; and both refuse the same damaged files with the same kind
of message, leaving the locked file as it was.
"""

import contextlib
import math
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path
from unittest import mock

sys.path.insert(0, str(Path(__file__).resolve().parent))
import strong_reader as strong  # noqa: E402

KNOWN = Path(__file__).resolve().parents[1] / "data" / "strong" / "known.locked"
KNOWN_AES = KNOWN.with_name("known-aes.locked")
TESSEL_CLI = None

# Key words in the window's order: First Part, Second Part, SOffSet Number, OffSet Number.
KNOWN_WORDS = ("first", "second", "off2", "off1")
# Windows-1252 letters on purpose: a reader that hashed UTF-8 would get another key.
WORDS = ("Pä1", "Zw€i", "sOff", "Off1")
OWNER = "Zoë"
# What the writer uses unless a case says otherwise: the least the limits allow, so each file is quick.
CHEAP = {"passes": 1, "memory_kib": 8 * 1024}

PUSH = strong.sodium.crypto_secretstream_xchacha20poly1305_TAG_PUSH
REKEY = strong.sodium.crypto_secretstream_xchacha20poly1305_TAG_REKEY

DAMAGED = "Locked file is damaged: "
UNKNOWN_KIND = "Locked file is of a kind this version of Tessel can't open: "
TOO_COSTLY = "Locked file asks for more memory or time than Tessel allows: "
WRONG = "Password incorrect"


def pattern(length):
    """The plain bytes of the known-answer files: byte i = ((7i + 3) xor (i >> 8)) mod 256."""
    return bytes(((i * 7 + 3) ^ (i >> 8)) & 0xFF for i in range(length))


def cli_input(words):
    """tessel-cli reads the key words one a line in the window's order, as the reader takes them."""
    return ("\n".join(words) + "\n").encode("utf-8")


def tessel_cli(folder, *args, words):
    return subprocess.run(
        [TESSEL_CLI, *args], input=cli_input(words), cwd=folder, capture_output=True, timeout=300, check=False
    )


def resealed(data, changes):
    """`data` with header bytes replaced and the header checksum made again, as a forger would."""
    header = bytearray(data[: strong.HEADER_SIZE])
    for offset, value in changes.items():
        header[offset : offset + len(value)] = value
    header[strong.CHECKSUMMED_SIZE :] = strong.blake2b(bytes(header[: strong.CHECKSUMMED_SIZE]), 16)
    return bytes(header) + data[strong.HEADER_SIZE :]


def flipped(data, offset):
    out = bytearray(data)
    out[offset] ^= 0x01
    return bytes(out)


class Folder(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="strong-reader-")
        self.addCleanup(folder.cleanup)
        self.folder = Path(folder.name)

    def assert_tessel_opens(self, locked, words, plain):
        path = self.folder / "in.Tessel"
        path.write_bytes(locked)
        result = tessel_cli(self.folder, "decode", path.name, "-o", "out", words=words)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual((self.folder / "out").read_bytes(), plain)
        (self.folder / "out").unlink()

    def assert_tessel_refuses(self, locked, words, message):
        """tessel-cli says `message`, keeps the locked file as it was and writes nothing."""
        path = self.folder / "in.Tessel"
        path.write_bytes(locked)
        result = tessel_cli(self.folder, "decode", path.name, "-o", "out", words=words)
        self.assertEqual(result.returncode, 1)
        self.assertIn(message, result.stderr.decode())
        self.assertEqual(path.read_bytes(), locked)
        self.assertEqual(sorted(p.name for p in self.folder.iterdir()), ["in.Tessel"])
        path.unlink()


class KnownFile(Folder):
    def test_opens_with_the_documented_words(self):
        for path, cipher in ((KNOWN, strong.CIPHER_SECRETSTREAM), (KNOWN_AES, strong.CIPHER_AESGCM)):
            with self.subTest(path.name):
                data = path.read_bytes()
                header = strong.parse_header(data)
                self.assertEqual((header.passes, header.memory_kib, header.chunk_bits), (1, 8 * 1024, 16))
                self.assertEqual(header.body_cipher, cipher)
                opened = strong.open_locked(data, KNOWN_WORDS)
                self.assertEqual(opened.owner, b"Ann")
                self.assertEqual(opened.plain, pattern(100_000))
                self.assert_tessel_opens(data, KNOWN_WORDS, pattern(100_000))


class Damage(Folder):
    """Each damaged file, the refusal the reader raises and the words Tessel shows."""

    def cases(self):
        known = KNOWN.read_bytes()
        first_end = strong.HEADER_SIZE + 65536 + strong.SEAL_SIZE
        aes = KNOWN_AES.read_bytes()
        aes_first_end = strong.HEADER_SIZE + 65536 + strong.GCM_TAG_SIZE

        def small(tags, cipher=strong.CIPHER_SECRETSTREAM):
            return strong.lock(pattern(3000), KNOWN_WORDS, chunk_bits=10, tags=tags, cipher=cipher, **CHEAP)

        def empty_after_full(cipher=strong.CIPHER_SECRETSTREAM):
            return strong.lock(pattern(2048), KNOWN_WORDS, chunk_bits=10, cipher=cipher, extra_empty_chunk=True,
                               **CHEAP)

        message, final = strong.TAG_MESSAGE, strong.TAG_FINAL
        # name, file, error the reader raises, what Tessel says, refused before any hashing
        return [
            ("cut in the header", known[:160], strong.CutShort, DAMAGED, True),
            ("header alone", known[:161], strong.CutShort, DAMAGED, True),
            ("owner changed", flipped(known, 70), strong.DamagedHeader, DAMAGED, True),
            ("checksum changed", flipped(known, 150), strong.DamagedHeader, DAMAGED, True),
            ("version 2", resealed(known, {8: b"\x02"}), strong.UnknownKind, UNKNOWN_KIND, True),
            ("password hash 2", resealed(known, {9: b"\x02"}), strong.UnknownKind, UNKNOWN_KIND, True),
            ("body cipher 3", resealed(known, {10: b"\x03"}), strong.UnknownKind, UNKNOWN_KIND, True),
            ("owner of 21 bytes", resealed(known, {68: b"\x15"}), strong.UnknownKind, UNKNOWN_KIND, True),
            ("version 2 unsealed", known[:8] + b"\x02" + known[9:], strong.UnknownKind, UNKNOWN_KIND, True),
            ("owner padding not zero", resealed(known, {80: b"\x01"}), strong.UnknownKind, UNKNOWN_KIND, True),
            ("aes: stream field not zero", resealed(aes, {100: b"\x01"}), strong.UnknownKind, UNKNOWN_KIND, True),
            ("no passes", resealed(known, {12: (0).to_bytes(4, "little")}), strong.UnknownKind, UNKNOWN_KIND, True),
            ("17 passes", resealed(known, {12: (17).to_bytes(4, "little")}), strong.TooCostly, TOO_COSTLY, True),
            ("2^32-1 passes", resealed(known, {12: b"\xff" * 4}), strong.TooCostly, TOO_COSTLY, True),
            ("8191 KiB", resealed(known, {16: (8191).to_bytes(4, "little")}), strong.UnknownKind, UNKNOWN_KIND, True),
            ("1 GiB + 1 KiB", resealed(known, {16: (2**20 + 1).to_bytes(4, "little")}), strong.TooCostly, TOO_COSTLY,
             True),
            ("chunks of 2^9", resealed(known, {11: b"\x09"}), strong.UnknownKind, UNKNOWN_KIND, True),
            ("chunks of 2^23", resealed(known, {11: b"\x17"}), strong.TooCostly, TOO_COSTLY, True),
            ("ends 10 bytes into a chunk", known[: first_end + 10], strong.BadSize, DAMAGED, True),
            ("owner changed and resealed", resealed(known, {69: b"Bob"}), strong.WrongKeyWords, WRONG, False),
            ("salt changed and resealed", resealed(known, {20: b"\x00"}), strong.WrongKeyWords, WRONG, False),
            ("chunk 1 changed", flipped(known, 200), strong.ChunkDamaged, DAMAGED, False),
            ("chunk 2 changed", flipped(known, len(known) - 1), strong.ChunkDamaged, DAMAGED, False),
            ("chunks swapped", known[:161] + known[first_end:] + known[161:first_end], strong.ChunkDamaged, DAMAGED,
             False),
            ("last chunk gone", known[:first_end], strong.CutShort, DAMAGED, False),
            ("cut 5 bytes short", known[:-5], strong.ChunkDamaged, DAMAGED, False),
            ("5 bytes appended", known + b"extra", strong.ChunkDamaged, DAMAGED, False),
            ("a chunk after the last", small([message, final, final]), strong.DataAfterEnd, DAMAGED, False),
            ("an empty chunk after full ones", empty_after_full(), strong.EmptyLastChunk, DAMAGED, True),
            ("aes: an empty chunk after full ones", empty_after_full(strong.CIPHER_AESGCM), strong.EmptyLastChunk,
             DAMAGED, True),
            ("no last mark", small([message, message, message]), strong.CutShort, DAMAGED, False),
            ("aes: chunk 2 changed", flipped(aes, len(aes) - 1), strong.ChunkDamaged, DAMAGED, False),
            ("aes: chunks swapped", aes[:161] + aes[aes_first_end:] + aes[161:aes_first_end], strong.ChunkDamaged,
             DAMAGED, False),
            ("aes: last chunk gone", aes[:aes_first_end], strong.CutShort, DAMAGED, False),
            # A secret stream's header where AES-256-GCM leaves zero bytes.
            ("aes: ciphers exchanged", resealed(known, {10: b"\x02"}), strong.UnknownKind, UNKNOWN_KIND, True),
            ("ciphers exchanged the other way", resealed(aes, {10: b"\x01"}), strong.WrongKeyWords, WRONG, False),
            ("aes: a chunk after the last", small([message, final, final], strong.CIPHER_AESGCM), strong.DataAfterEnd,
             DAMAGED, False),
            ("aes: no last mark", small([message, message, message], strong.CIPHER_AESGCM), strong.CutShort, DAMAGED,
             False),
        ]

    def test_reader_and_tessel_refuse_alike(self):
        for name, data, error, message, before_hashing in self.cases():
            with self.subTest(name):
                no_hashing = mock.patch.object(strong, "master_key", side_effect=AssertionError("hashed"))
                with no_hashing if before_hashing else contextlib.nullcontext():
                    with self.assertRaises(error) as raised:
                        strong.open_locked(data, KNOWN_WORDS)
                self.assertTrue(str(raised.exception).startswith(message), str(raised.exception))
                self.assert_tessel_refuses(data, KNOWN_WORDS, message)


class TesselWrites(Folder):
    SIZES = (6, 65535, 65536, 65537, 300_000)

    def test_reader_opens_what_tessel_locks(self):
        names = [f"plain-{size}" for size in self.SIZES]
        for name, size in zip(names, self.SIZES):
            (self.folder / name).write_bytes(pattern(size))
        # One run, so one password hash for all the files.
        result = tessel_cli(self.folder, "encode", *names, "--strong", "--owner", OWNER, words=WORDS)
        self.assertEqual(result.returncode, 0, result.stderr.decode())

        salts, file_values = set(), set()
        for name, size in zip(names, self.SIZES):
            with self.subTest(size=size):
                data = (self.folder / (name + ".Tessel")).read_bytes()
                header = strong.parse_header(data)
                self.assertEqual(len(data), strong.HEADER_SIZE + size + header.seal_size * math.ceil(size / 65536))
                self.assertEqual((header.passes, header.memory_kib, header.chunk_bits), (4, 64 * 1024, 16))
                salts.add(header.salt)
                file_values.add(header.file_value)
                opened = strong.open_locked(data, WORDS)
                self.assertEqual(opened.owner, OWNER.encode("cp1252"))
                self.assertEqual(opened.plain, pattern(size))
        self.assertEqual(len(salts), 1)
        self.assertEqual(len(file_values), len(self.SIZES))

        wrong = (WORDS[0], WORDS[1], WORDS[2], WORDS[3] + "x")
        with self.assertRaises(strong.WrongKeyWords) as raised:
            strong.open_locked((self.folder / (names[0] + ".Tessel")).read_bytes(), wrong)
        self.assertEqual(str(raised.exception), WRONG)


class TesselOpens(Folder):
    def test_tessel_opens_what_the_writer_locks(self):
        two_chunks = 2 * 65536
        cases = [
            ("empty", b"", {}),
            ("one byte", b"\x00", {}),
            ("exactly two chunks", pattern(two_chunks), {}),
            ("two chunks and a byte", pattern(two_chunks + 1), {}),
            ("chunks of 1 KiB", pattern(3000), {"chunk_bits": 10}),
            ("no owner", pattern(10), {"owner": ""}),
            ("owner of 20 bytes", pattern(10), {"owner": "ÀÉÎÕÜ€abcdefghijklmn"}),
            ("two passes over 9 MiB", pattern(10), {"passes": 2, "memory_kib": 9 * 1024}),
            ("push and rekey marks inside", pattern(3000), {"chunk_bits": 10, "tags": [PUSH, REKEY, strong.TAG_FINAL]}),
            ("aes: empty", b"", {"cipher": strong.CIPHER_AESGCM}),
            ("aes: two chunks and a byte", pattern(two_chunks + 1), {"cipher": strong.CIPHER_AESGCM}),
            ("aes: chunks of 1 KiB", pattern(3000), {"chunk_bits": 10, "cipher": strong.CIPHER_AESGCM}),
        ]
        for name, plain, options in cases:
            with self.subTest(name):
                locked = strong.lock(plain, WORDS, **{"owner": OWNER, **CHEAP, **options})
                count = max(1, math.ceil(len(plain) / (1 << options.get("chunk_bits", 16))))
                seal = strong.SEAL_SIZES[options.get("cipher", strong.CIPHER_SECRETSTREAM)]
                self.assertEqual(len(locked), strong.HEADER_SIZE + len(plain) + seal * count)
                self.assertEqual(strong.open_locked(locked, WORDS).plain, plain)
                self.assert_tessel_opens(locked, WORDS, plain)

    def test_bytes_windows_1252_leaves_undefined_are_their_c1_controls(self):
        words = ("a\x81", "\x8db", "c\x8f\x90", "\x9d")
        self.assertEqual(strong.password(words), b"\x02a\x81\x02\x8db\x03c\x8f\x90\x01\x9d")
        locked = strong.lock(pattern(100), words, **CHEAP)
        self.assert_tessel_opens(locked, words, pattern(100))
        (self.folder / "plain").write_bytes(pattern(100))
        result = tessel_cli(self.folder, "encode", "plain", "--strong", words=words)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(strong.open_locked((self.folder / "plain.Tessel").read_bytes(), words).plain, pattern(100))

    def test_the_documented_password_bytes(self):
        self.assertEqual(
            strong.password(KNOWN_WORDS).hex(" "), "05 66 69 72 73 74 06 73 65 63 6f 6e 64 04 6f 66 66 32 04 6f 66 66 31"
        )

    def test_wrong_key_words_are_refused_by_both(self):
        words = ("ab", "cd", "soff", "off")
        locked = strong.lock(pattern(100), words, **CHEAP)
        for name, wrong in [
            ("a letter", ("ab", "ce", "soff", "off")),
            ("offsets swapped", ("ab", "cd", "off", "soff")),
            ("a letter moved between the parts", ("abc", "d", "soff", "off")),
            ("a letter moved between the offsets", ("ab", "cd", "soffo", "ff")),
            ("parts swapped", ("cd", "ab", "soff", "off")),
        ]:
            with self.subTest(name):
                with self.assertRaises(strong.WrongKeyWords):
                    strong.open_locked(locked, wrong)
                self.assert_tessel_refuses(locked, wrong, WRONG)
        self.assert_tessel_opens(locked, words, pattern(100))


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: strong_reader_test.py TESSEL_CLI [unittest arguments]")
    TESSEL_CLI = str(Path(sys.argv.pop(1)).resolve())
    unittest.main()
