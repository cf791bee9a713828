#!/usr/bin/python3
"""A second reader and writer of Tessel's strong locked files, built on PyNaCl (libsodium) and,
for AES-256-GCM chunks, the `cryptography` package.

It shares no code with Tessel: the tests use it to prove that what Tessel writes follows the
format notes, and that Tessel opens what another program writes from those notes.

As a module:
    opened = open_locked(data, ("First Part", "Second Part", "SOffSet", "OffSet"))
    opened.plain, opened.owner
    data = lock(plain, words, owner="Self")

As a command (a test tool: the key words are arguments here, visible to other users' `ps`):
    strong_reader.py open LOCKED FIRST SECOND SOFFSET OFFSET [-o PLAIN]
    strong_reader.py lock PLAIN FIRST SECOND SOFFSET OFFSET [-o LOCKED] [--owner NAME] ...

The key words always come in the window's order: First Part, Second Part, SOffSet Number,
OffSet Number.
"""

import argparse
import math
import os
import sys
from dataclasses import dataclass

from cryptography.exceptions import InvalidTag
from cryptography.hazmat.primitives.ciphers.aead import AESGCM

import nacl.bindings as sodium
import nacl.exceptions
import nacl.utils

MARKER = b"\x89TSL\r\n\x1a\n"
HEADER_SIZE = 161
KEY_CHECKED_SIZE = 113  # bytes 0 to 112: everything before the key check
CHECKSUMMED_SIZE = 145  # bytes 0 to 144: everything before the header checksum
SALT_SIZE = 16
FILE_VALUE_SIZE = 32
OWNER_FIELD_SIZE = 20
STREAM_HEADER_SIZE = sodium.crypto_secretstream_xchacha20poly1305_HEADERBYTES
SEAL_SIZE = sodium.crypto_secretstream_xchacha20poly1305_ABYTES
GCM_TAG_SIZE = 16
TAG_MESSAGE = sodium.crypto_secretstream_xchacha20poly1305_TAG_MESSAGE
TAG_FINAL = sodium.crypto_secretstream_xchacha20poly1305_TAG_FINAL
FILE_KEYS_LABEL = b"Tessel file keys"

VERSION = 1
HASH_ARGON2ID13 = 1
CIPHER_SECRETSTREAM = 1
CIPHER_AESGCM = 2
SEAL_SIZES = {CIPHER_SECRETSTREAM: SEAL_SIZE, CIPHER_AESGCM: GCM_TAG_SIZE}

# What a reader accepts before it spends memory or time on a key.
PASSES_RANGE = (1, 16)
MEMORY_KIB_RANGE = (8 * 1024, 1024 * 1024)
CHUNK_BITS_RANGE = (10, 22)

# What Tessel writes.
DEFAULT_PASSES = 4
DEFAULT_MEMORY_KIB = 64 * 1024
DEFAULT_CHUNK_BITS = 16


class StrongFormatError(Exception):
    """A refusal: the file is kept and nothing is written. str() is the message Tessel shows."""


class Damaged(StrongFormatError):
    def __init__(self, where):
        super().__init__("Locked file is damaged: " + where)
        self.where = where


class DamagedHeader(Damaged):
    def __init__(self):
        super().__init__("its header checksum does not match")


class CutShort(Damaged):
    def __init__(self, where):
        super().__init__(where)


class BadSize(Damaged):
    def __init__(self, size):
        super().__init__(f"its size ({size} bytes) ends inside a chunk: cut short or added to")


class EmptyLastChunk(Damaged):
    def __init__(self, size):
        super().__init__(f"its size ({size} bytes) leaves an empty chunk after full ones")


class ChunkDamaged(Damaged):
    def __init__(self, number):
        super().__init__(f"chunk {number} does not open")
        self.number = number


class DataAfterEnd(Damaged):
    def __init__(self, number):
        super().__init__(f"chunk {number} is marked as the last, but more follows")
        self.number = number


class UnknownKind(StrongFormatError):
    def __init__(self, what):
        super().__init__("Locked file is of a kind this version of Tessel can't open: " + what)


class TooCostly(StrongFormatError):
    def __init__(self, what):
        super().__init__("Locked file asks for more memory or time than Tessel allows: " + what)


class WrongKeyWords(StrongFormatError):
    def __init__(self):
        super().__init__("Password incorrect")


@dataclass(frozen=True)
class Header:
    version: int
    password_hash: int
    body_cipher: int
    chunk_bits: int
    passes: int
    memory_kib: int
    salt: bytes
    file_value: bytes
    owner: bytes
    stream_header: bytes
    key_check: bytes
    raw: bytes

    @property
    def chunk_size(self):
        return 1 << self.chunk_bits

    @property
    def seal_size(self):
        return SEAL_SIZES[self.body_cipher]


@dataclass(frozen=True)
class Opened:
    owner: bytes
    plain: bytes


# The five bytes Windows-1252 leaves undefined stand for the C1 controls of the same value, which
# Python's codec refuses.
UNDEFINED_IN_1252 = "\x81\x8d\x8f\x90\x9d"


def windows_1252(text, what):
    out = bytearray()
    for character in text:
        if character in UNDEFINED_IN_1252:
            out.append(ord(character))
            continue
        try:
            out += character.encode("cp1252")
        except UnicodeEncodeError:
            raise ValueError(f"{what} has a character outside Windows-1252") from None
    return bytes(out)


def password(words):
    """The hashed password: each key word, in the window's order, as its length byte and bytes."""
    if len(words) != 4:
        raise ValueError("four key words are needed: First Part, Second Part, SOffSet Number, OffSet Number")
    out = bytearray()
    for word in words:
        raw = windows_1252(word, "a key word") if isinstance(word, str) else bytes(word)
        if len(raw) > 255:
            raise ValueError("a key word longer than 255 bytes has no length byte")
        out.append(len(raw))
        out += raw
    return bytes(out)


def blake2b(data, size, key=b""):
    return sodium.crypto_generichash_blake2b_salt_personal(data, digest_size=size, key=key)


def u32(data, offset):
    return int.from_bytes(data[offset : offset + 4], "little")


def parse_header(data):
    """The header's fields, after every check that needs no key words (size, checksum, kind, limits)."""
    if len(data) < HEADER_SIZE:
        raise CutShort(f"it has {len(data)} bytes, fewer than its {HEADER_SIZE}-byte header")
    raw = bytes(data[:HEADER_SIZE])
    if not raw.startswith(MARKER):
        raise UnknownKind("it does not start with the strong lock's marker")
    # The version first: a later one may keep its checksum elsewhere.
    if raw[8] != VERSION:
        raise UnknownKind(f"version {raw[8]}")
    if blake2b(raw[:CHECKSUMMED_SIZE], 16) != raw[CHECKSUMMED_SIZE:]:
        raise DamagedHeader()
    for offset, name, known in ((9, "password hash", (1,)), (10, "body cipher", (1, 2))):
        if raw[offset] not in known:
            raise UnknownKind(f"{name} {raw[offset]}")
    owner_length = raw[68]
    if owner_length > OWNER_FIELD_SIZE:
        raise UnknownKind(f"an owner of {owner_length} bytes")
    # Canonical form: what version 1 leaves zero is zero.
    if any(raw[69 + owner_length : 89]):
        raise UnknownKind("bytes other than zero after the owner")
    if raw[10] == CIPHER_AESGCM and any(raw[89:113]):
        raise UnknownKind("bytes other than zero in the stream field under AES-256-GCM")
    header = Header(
        version=raw[8],
        password_hash=raw[9],
        body_cipher=raw[10],
        chunk_bits=raw[11],
        passes=u32(raw, 12),
        memory_kib=u32(raw, 16),
        salt=raw[20:36],
        file_value=raw[36:68],
        owner=raw[69 : 69 + owner_length],
        stream_header=raw[89:113],
        key_check=raw[113:145],
        raw=raw,
    )
    for value, (low, high), what in (
        (header.passes, PASSES_RANGE, "passes"),
        (header.memory_kib, MEMORY_KIB_RANGE, "KiB of memory"),
        (header.chunk_bits, CHUNK_BITS_RANGE, "as the chunk size's power of two"),
    ):
        if value < low:
            raise UnknownKind(f"{value} {what} (at least {low})")
        if value > high:
            raise TooCostly(f"{value} {what} (allowed: {low} to {high})")
    return header


def chunk_units(file_size, chunk_size, seal_size):
    """The sizes of the sealed chunks after the header, from the file's size alone."""
    body = file_size - HEADER_SIZE
    if body == 0:
        raise CutShort("no chunk follows the header")
    unit = chunk_size + seal_size
    full, rest = divmod(body, unit)
    if rest == 0:
        return [unit] * full
    if rest < seal_size:
        raise BadSize(file_size)
    # Canonical form: a last chunk holds 1 to C plain bytes; only an empty file's one chunk is empty.
    if rest == seal_size and full > 0:
        raise EmptyLastChunk(file_size)
    return [unit] * full + [rest]


def master_key(words, salt, passes, memory_kib):
    return sodium.crypto_pwhash_alg(
        32, password(words), salt, passes, memory_kib * 1024, sodium.crypto_pwhash_ALG_ARGON2ID13
    )


def file_keys(master, file_value):
    """(stream key, check key) of one file."""
    keys = blake2b(FILE_KEYS_LABEL + file_value, 64, key=master)
    return keys[:32], keys[32:]


def gcm_nonce(index, last):
    """Chunk `index` (from 0): the index as 11 big-endian bytes, then 1 for the last chunk, else 0."""
    return index.to_bytes(11, "big") + (b"\x01" if last else b"\x00")


def open_gcm_chunks(header, data, units, stream_key):
    aead = AESGCM(stream_key)
    plain = bytearray()
    offset = HEADER_SIZE
    for index, size in enumerate(units):
        sealed = bytes(data[offset : offset + size])
        offset += size
        last = index == len(units) - 1
        associated = header.raw if index == 0 else None
        try:
            plain += aead.decrypt(gcm_nonce(index, last), sealed, associated)
            continue
        except InvalidTag:
            pass
        try:
            aead.decrypt(gcm_nonce(index, not last), sealed, associated)
        except InvalidTag:
            raise ChunkDamaged(index + 1) from None
        if last:
            raise CutShort(f"chunk {index + 1} ends the file but is not marked as the last")
        raise DataAfterEnd(index + 1)
    return bytes(plain)


def open_locked(data, words):
    """The owner and plain bytes of a strong locked file; raises a StrongFormatError subclass."""
    header = parse_header(data)
    units = chunk_units(len(data), header.chunk_size, header.seal_size)
    master = master_key(words, header.salt, header.passes, header.memory_kib)
    stream_key, check_key = file_keys(master, header.file_value)
    if not sodium.sodium_memcmp(blake2b(header.raw[:KEY_CHECKED_SIZE], 32, key=check_key), header.key_check):
        raise WrongKeyWords()
    if header.body_cipher == CIPHER_AESGCM:
        return Opened(owner=header.owner, plain=open_gcm_chunks(header, data, units, stream_key))
    state = sodium.crypto_secretstream_xchacha20poly1305_state()
    sodium.crypto_secretstream_xchacha20poly1305_init_pull(state, header.stream_header, stream_key)
    plain = bytearray()
    offset = HEADER_SIZE
    for number, size in enumerate(units, start=1):
        sealed = bytes(data[offset : offset + size])
        offset += size
        try:
            piece, tag = sodium.crypto_secretstream_xchacha20poly1305_pull(
                state, sealed, header.raw if number == 1 else None
            )
        except nacl.exceptions.RuntimeError:
            raise ChunkDamaged(number) from None
        last = number == len(units)
        if tag == TAG_FINAL and not last:
            raise DataAfterEnd(number)
        if last and tag != TAG_FINAL:
            raise CutShort(f"chunk {number} ends the file but is not marked as the last")
        plain += piece
    return Opened(owner=header.owner, plain=bytes(plain))


def lock(
    plain,
    words,
    owner="Self",
    passes=DEFAULT_PASSES,
    memory_kib=DEFAULT_MEMORY_KIB,
    chunk_bits=DEFAULT_CHUNK_BITS,
    tags=None,
    cipher=CIPHER_SECRETSTREAM,
    extra_empty_chunk=False,
):
    """A strong locked file of `plain`. `tags` replaces the chunks' marks, and `extra_empty_chunk` adds
    an empty last chunk after full ones, to make files a reader must refuse (under AES-256-GCM,
    TAG_FINAL marks a chunk as the last and any other tag as not)."""
    owner_bytes = windows_1252(owner, "the owner") if isinstance(owner, str) else bytes(owner)
    if len(owner_bytes) > OWNER_FIELD_SIZE:
        raise ValueError(f"an owner holds at most {OWNER_FIELD_SIZE} bytes")
    salt = nacl.utils.random(SALT_SIZE)
    file_value = nacl.utils.random(FILE_VALUE_SIZE)
    head = (
        MARKER
        + bytes((VERSION, HASH_ARGON2ID13, cipher, chunk_bits))
        + passes.to_bytes(4, "little")
        + memory_kib.to_bytes(4, "little")
        + salt
        + file_value
        + bytes((len(owner_bytes),))
        + owner_bytes.ljust(OWNER_FIELD_SIZE, b"\0")
    )
    stream_key, check_key = file_keys(master_key(words, salt, passes, memory_kib), file_value)
    state = sodium.crypto_secretstream_xchacha20poly1305_state()
    if cipher == CIPHER_AESGCM:
        head += bytes(STREAM_HEADER_SIZE)
    else:
        head += sodium.crypto_secretstream_xchacha20poly1305_init_push(state, stream_key)
    head += blake2b(head, 32, key=check_key)
    head += blake2b(head, 16)
    assert len(head) == HEADER_SIZE

    chunk_size = 1 << chunk_bits
    count = max(1, math.ceil(len(plain) / chunk_size)) + (1 if extra_empty_chunk else 0)
    tags = tags or [TAG_MESSAGE] * (count - 1) + [TAG_FINAL]
    if len(tags) != count:
        raise ValueError(f"{count} chunks need {count} marks")
    out = bytearray(head)
    for number, tag in enumerate(tags):
        piece = bytes(plain[number * chunk_size : (number + 1) * chunk_size])
        if cipher == CIPHER_AESGCM:
            nonce = gcm_nonce(number, tag == TAG_FINAL)
            out += AESGCM(stream_key).encrypt(nonce, piece, head if number == 0 else None)
            continue
        out += sodium.crypto_secretstream_xchacha20poly1305_push(state, piece, head if number == 0 else None, tag)
    return bytes(out)


def write_new(path, data):
    """Writes a file that must not exist yet; '-' is standard output."""
    if path == "-":
        sys.stdout.buffer.write(data)
        sys.stdout.buffer.flush()
        return
    with open(path, "xb") as out:
        out.write(data)
        out.flush()
        os.fsync(out.fileno())


def main(argv=None):
    words_help = "key words in the window's order: First Part, Second Part, SOffSet Number, OffSet Number"
    parser = argparse.ArgumentParser(description="Open or write Tessel's strong locked files.")
    commands = parser.add_subparsers(dest="command", required=True)
    opener = commands.add_parser("open", help="write the plain bytes of a locked file")
    opener.add_argument("locked")
    opener.add_argument("words", nargs=4, metavar="WORD", help=words_help)
    opener.add_argument("-o", "--output", default="-", help="a new file (default: standard output)")
    locker = commands.add_parser("lock", help="write a locked file of a plain one")
    locker.add_argument("plain")
    locker.add_argument("words", nargs=4, metavar="WORD", help=words_help)
    locker.add_argument("-o", "--output", default="-", help="a new file (default: standard output)")
    locker.add_argument("--owner", default="Self")
    locker.add_argument("--passes", type=int, default=DEFAULT_PASSES)
    locker.add_argument("--memory-kib", type=int, default=DEFAULT_MEMORY_KIB)
    locker.add_argument("--chunk-bits", type=int, default=DEFAULT_CHUNK_BITS)
    locker.add_argument("--cipher", type=int, choices=sorted(SEAL_SIZES), default=CIPHER_SECRETSTREAM)
    args = parser.parse_args(argv)

    try:
        with open(args.locked if args.command == "open" else args.plain, "rb") as source:
            data = source.read()
        if args.command == "open":
            result = open_locked(data, args.words).plain
        else:
            result = lock(data, args.words, args.owner, args.passes, args.memory_kib, args.chunk_bits, cipher=args.cipher)
        write_new(args.output, result)
    except (StrongFormatError, ValueError, OSError) as error:
        print(f"{parser.prog}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
