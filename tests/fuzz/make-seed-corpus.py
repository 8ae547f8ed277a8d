#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into tests/fuzz/corpus/<target>/.

Seeds are small, valid or nearly valid inputs that show the fuzzers the shapes the plug-in reads.
Files named regression-* are inputs that once broke something: those written here broke it as
seeds, the others were found by fuzzing, are kept as found and are not touched here.

One seed is made elsewhere: wav/regression-ogg-chained-in-riff, a stereo and then a mono Ogg Vorbis
stream behind a RIFF header with an Ogg Vorbis format tag, written with JUCE's own Ogg Vorbis writer
by chainedOggInRiff() in tests/support/OggInRiff.h, since Python has no Vorbis encoder here. It is
not touched here either.
"""
import json
import math
import pathlib
import struct

here = pathlib.Path(__file__).resolve().parent
repo = here.parent.parent
corpus = here / "corpus"


def write(target, name, data):
    folder = corpus / target
    folder.mkdir(parents=True, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    (folder / name).write_bytes(data)


# --- state blocks: JUCE's binary XML block as the processor writes it ---------------------------

def state_block(xml_text, magic=0x21324356, length=None):
    text = xml_text.encode("utf-8")
    return struct.pack("<iI", magic, len(text) if length is None else length) + text + b"\0"


GLOBALS = [("tone", 1.0), ("vowel", 0.45), ("voice", 0.5), ("glide", 0.0), ("vibrato", 0.0),
           ("attack", 0.0), ("release", 0.0), ("drive", 0.0), ("echo", 0.0), ("time", 0.233),
           ("feedback", 0.36), ("space", 0.0), ("gain", 1.0)]


def state_xml(root="VorlanLab", language=None, params=None):
    if params is None:
        params = [(f"{i}_{k}", v) for i in range(3) for k, v in (("gain", 0), ("pitch", 0), ("note", 48 + 2 * i))]
        params += [("sample", 2)] + GLOBALS
    attributes = f' language="{language}"' if language is not None else ""
    children = "".join(f'<PARAM id="{pid}" value="{value}"/>' if value is not None else f'<PARAM id="{pid}"/>'
                       for pid, value in params)
    return f'<?xml version="1.0" encoding="UTF-8"?><{root}{attributes}>{children}</{root}>'


write("state", "default", state_block(state_xml()))
write("state", "with-language", state_block(state_xml(language="ar")))
write("state", "root-other-case", state_block(state_xml(root="vorlanLAB", language="en")))
write("state", "foreign-root", state_block(state_xml(root="OtherPlugin")))
write("state", "no-globals-no-sample", state_block(state_xml(params=[("0_gain", -3.5)])))
write("state", "param-without-value", state_block(state_xml(params=[("0_gain", None), ("tone", None)])))
write("state", "out-of-range", state_block(state_xml(params=[
    ("0_gain", 1000), ("1_pitch", -99), ("2_note", 300), ("sample", 99), ("feedback", 7), ("time", -1)])))
write("state", "regression-nan-values", state_block(state_xml(params=[
    ("0_gain", "nan"), ("1_pitch", "inf"), ("2_note", "-inf"), ("sample", "abc"), ("echo", "1e39"), ("space", "")])))
write("state", "unknown-ids", state_block(state_xml(params=[("31_gain", 2), ("", 1), ("bogus", 0)] + GLOBALS)))
write("state", "duplicate-ids", state_block(state_xml(params=[("tone", 0.1), ("tone", 0.9), ("sample", 1)])))
write("state", "short", struct.pack("<iI", 0x21324356, 0))
write("state", "other-magic", state_block(state_xml(), magic=0x12345678))
write("state", "length-beyond-data", state_block(state_xml(), length=1 << 30))
write("state", "not-xml", state_block("VorlanLab <<< not xml"))
write("state", "nested", state_block('<VorlanLab><PARAM id="tone" value="0.2"><PARAM id="gain" value="0"/></PARAM>'
                                     '<Other><PARAM id="echo" value="1"/></Other></VorlanLab>'))
# Shapes JUCE's XML parser reads that a state of ours never holds: a DOCTYPE with entities, references, nesting
# at and beyond the depth the state check allows (16 levels), and nesting that recursed until the stack ended.
write("state", "doctype-entity", state_block('<!DOCTYPE VorlanLab [<!ENTITY g "0.5">]>'
                                             '<VorlanLab><PARAM id="gain" value="&g;"/></VorlanLab>'))
write("state", "references", state_block('<VorlanLab language="&amp;&LT;&#38;&#x26;">'
                                         '<PARAM id="gain" value="&#48;.5"/>&quot;<![CDATA[<a>]]><!-- <a> --></VorlanLab>'))
write("state", "nested-to-the-limit", state_block('<VorlanLab><PARAM id="gain" value="0.5"/>' + "<a>" * 15 +
                                                  "</a>" * 15 + "</VorlanLab>"))
write("state", "nested-beyond-the-limit", state_block('<VorlanLab><PARAM id="gain" value="0.5"/>' + "<a>" * 16 +
                                                      "</a>" * 16 + "</VorlanLab>"))
write("state", "regression-self-referring-entity", state_block('<!DOCTYPE a [<!ENTITY a "X&a;">]><a b="&a;"/>'))
write("state", "regression-nested-deep", state_block('<VorlanLab><PARAM id="gain" value="0.5"/>' + "<a>" * 30000 +
                                                     "</a>" * 30000 + "</VorlanLab>"))
write("state", "values-not-numbers", state_block(state_xml(params=[
    ("0_gain", "abc"), ("1_pitch", ""), ("2_note", "0x10"), ("gain", "1e"), ("tone", " 0.5 ")])))

# --- instrument.json ----------------------------------------------------------------------------

product_instrument = (repo / "resources" / "instrument.json").read_text(encoding="utf-8")
write("instrument", "product", product_instrument)


def instrument(**keys):
    return json.dumps(keys, ensure_ascii=False)


write("instrument", "minimal", instrument(samples=[{"name": "A"}]))
write("instrument", "forty-samples", instrument(samples=[{"name": f"S{i}", "note": 20 + i} for i in range(40)],
                                                mappedSampleCount=5, selectedSample=39))
write("instrument", "samples-object", instrument(samples={"name": "x"}, playback="keyboard"))
write("instrument", "entries-not-objects", instrument(samples=[1, "two", None, [3], {"name": 4}]))
write("instrument", "wrong-types", instrument(samples=[{"name": ["x"], "gain": "loud", "pitch": {}, "note": "60"}],
                                              selectedSample="0", mappedSampleCount=3.0, playback=1))
write("instrument", "regression-huge-note",
      '{"samples":[{"name":"big","gain":1e999,"pitch":-1e400,"note":1e300},'
      '{"name":"neg","note":-2147483649},{"name":"max","note":2147483647}],'
      '"selectedSample":4294967296,"mappedSampleCount":-1}')
write("instrument", "fractions", '{"samples":[{"note":60.9},{"note":-0.5}],"selectedSample":1.0,"mappedSampleCount":1}')
write("instrument", "unicode-names", instrument(samples=[
    {"name": "\u0639\u0631\u0628\u064a"}, {"name": "\u05e2\u05d1\u05e8\u05d9\u05ea \u202e mixed"},
    {"name": "\U0001F3B5 \u0301\u0301\u0301"}, {"name": ""}, {"name": ""}, {"name": "A" * 400}],
    playback="keyboard", language="ar", version="\u200f9"))
write("instrument", "not-json", '{"samples": [ {"name": "broken",')
write("instrument", "empty", "")
write("instrument", "top-level-array", "[1,2,3]")


# Texts nested as deep as the door reads them, one level deeper, and deep enough that JUCE's parser, which calls
# itself once a level, ends the stack; brackets inside strings do not count.
def nested_arrays(levels):
    return "[" * levels + "]" * levels


def nested_objects(levels):
    return '{"a":' * levels + "0" + "}" * levels


def with_member(text, member):
    """The array or object text with one more element or member at its end."""
    text = text.rstrip()
    inside = text[:-1].rstrip()
    return inside + (", " if inside[-1] not in "[{" else "") + member + text[-1]


one_sample = instrument(samples=[{"name": "A"}])
write("instrument", "nesting-at-limit", with_member(one_sample, '"deep": ' + nested_arrays(63)))
write("instrument", "nesting-beyond-limit", with_member(one_sample, '"deep": ' + nested_objects(64)))
write("instrument", "nesting-in-strings", with_member(
    instrument(samples=[{"name": "[{" * 40 + '\\"' + "}]" * 40}]), "\"x\": '" + "{[" * 80 + "\\' [[[" + "'"))
# The parser takes the character after a minus sign as a digit, a quote or a bracket too.
write("instrument", "nesting-behind-minus-signs",
      with_member(one_sample, '"deep": [- ], [-", ' + nested_arrays(62) + "]]"))
write("instrument", "regression-nested-arrays-50000", with_member(one_sample, '"deep": ' + nested_arrays(50000)))
write("instrument", "regression-nested-objects-50000", with_member(one_sample, '"deep": ' + nested_objects(50000)))

# --- WAV files ----------------------------------------------------------------------------------

def wav(rate, channels, bits, frames, fmt=1, samples=None, extensible=False, extra_chunks=b"",
        data_size=None, truncate=None):
    block_align = channels * ((bits + 7) // 8)  # a 20-bit sample fills a 3-byte container
    if samples is None:
        data = bytearray()
        for k in range(frames):
            for ch in range(channels):
                v = 0.5 * math.sin(2 * math.pi * 220 * k / max(rate, 1) + ch)
                if fmt == 3 and bits == 32:
                    data += struct.pack("<f", v)
                elif fmt == 3 and bits == 64:
                    data += struct.pack("<d", v)
                elif bits == 8:
                    data += struct.pack("<B", int(128 + 127 * v))
                elif bits == 16:
                    data += struct.pack("<h", int(32767 * v))
                elif bits == 24:
                    data += int(8388607 * v).to_bytes(3, "little", signed=True)
                elif bits == 20:
                    data += (int(524287 * v) << 4).to_bytes(3, "little", signed=True)
                else:
                    data += struct.pack("<i", int(2147483647 * v))
        samples = bytes(data)
    if extensible:
        sub = struct.pack("<HHIH", fmt, 0, 0x00100000, 0xAA00) + bytes([0x00, 0x38, 0x9B, 0x71])
        fmt_body = struct.pack("<HHIIHHHHI", 0xFFFE, channels, rate, rate * block_align, block_align, bits,
                               22, bits, (1 << channels) - 1) + sub
    else:
        fmt_body = struct.pack("<HHIIHH", fmt, channels, rate, rate * block_align, block_align, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt_body)) + fmt_body + extra_chunks
    body += b"data" + struct.pack("<I", len(samples) if data_size is None else data_size) + samples
    out = b"RIFF" + struct.pack("<I", len(body)) + body
    return out if truncate is None else out[:truncate]


write("wav", "pcm16-mono-48k", wav(48000, 1, 16, 200))
write("wav", "pcm8-mono-8k", wav(8000, 1, 8, 120))
write("wav", "pcm24-stereo-44k", wav(44100, 2, 24, 150))
write("wav", "pcm20-mono-48k", wav(48000, 1, 20, 120))
write("wav", "pcm32-stereo-192k", wav(192000, 2, 32, 100))
write("wav", "float32-stereo-96k", wav(96000, 2, 32, 100, fmt=3))
write("wav", "float64-mono-22k", wav(22050, 1, 64, 80, fmt=3))
write("wav", "three-channels", wav(48000, 3, 16, 50))
write("wav", "rate-7999", wav(7999, 1, 16, 50))
write("wav", "rate-192001", wav(192001, 1, 16, 50))
write("wav", "rate-0", wav(0, 1, 16, 50))
write("wav", "no-frames", wav(48000, 2, 16, 0))
write("wav", "extensible-stereo-float", wav(48000, 2, 32, 60, fmt=3, extensible=True))
write("wav", "non-finite-floats", wav(48000, 1, 32, 6, fmt=3, samples=struct.pack(
    "<6f", float("nan"), float("inf"), float("-inf"), 1e-45, -0.0, 3e38)))
write("wav", "data-size-beyond-file", wav(48000, 1, 16, 40, data_size=0x7FFFFFF0))
write("wav", "truncated", wav(44100, 2, 16, 100, truncate=90))
write("wav", "list-and-smpl-chunks", wav(48000, 1, 16, 40, extra_chunks=(
    b"LIST" + struct.pack("<I", 16) + b"INFOINAM" + struct.pack("<I", 4) + b"abc\0"
    + b"smpl" + struct.pack("<I", 60) + struct.pack("<9I", 0, 0, 20833, 60, 0, 0, 0, 1, 0)
    + struct.pack("<6I", 0, 0, 5, 30, 0, 0))))

# Chunks written one by one, for layouts and metadata that wav() does not write.
def chunk(cid, body, claimed=None, padded=True):
    out = cid + struct.pack("<I", len(body) if claimed is None else claimed) + body
    return out + (b"\0" if padded and len(body) % 2 else b"")


def riff(chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def rf64(chunks, data_bytes, frames, size_field=0xFFFFFFFF, riff_bytes=None):
    body = b"".join(chunks)
    ds64 = struct.pack("<qqqI", 4 + 36 + len(body) if riff_bytes is None else riff_bytes, data_bytes, frames, 0)
    return b"RF64" + struct.pack("<I", size_field) + b"WAVE" + chunk(b"ds64", ds64) + body


def pcm16(frames, channels=1):
    return b"".join(struct.pack("<h", int(16000 * math.sin(0.05 * k + ch)))
                    for k in range(frames) for ch in range(channels))


fmt_mono16 = chunk(b"fmt ", struct.pack("<HHIIHH", 1, 1, 48000, 96000, 2, 16))
# WAVE_FORMAT_EXTENSIBLE integer PCM, as JUCE's writer writes an RF64 file's format.
fmt_ext_stereo16 = chunk(b"fmt ", struct.pack("<HHIIHHHHI", 0xFFFE, 2, 44100, 176400, 4, 16, 22, 16, 3)
                         + struct.pack("<IHH", 1, 0, 0x10) + bytes([0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71]))
stereo = pcm16(60, 2)
write("wav", "rf64-data-size-in-ds64", rf64([fmt_ext_stereo16, chunk(b"data", stereo, claimed=0xFFFFFFFF)],
                                             len(stereo), 60))
write("wav", "rf64-data-chunk-size-0", rf64([fmt_mono16, chunk(b"data", pcm16(80), claimed=0)], 160, 80))
# Its ds64 data size wraps the walk's position negative after the data chunk; the small RF64 size field has a walk
# sent back to the start find the chunks again.
write("wav", "regression-rf64-data-size-wraps-the-walk",
      rf64([fmt_mono16, chunk(b"data", pcm16(32), claimed=0)], 0x7FFFFFFFFFFFFFF0, 0x3FFFFFFFFFFFFFF8,
           size_field=4, riff_bytes=1 << 20))

cue_texts = (b"adtl" + chunk(b"labl", struct.pack("<I", 1) + b"attack\0")
             + chunk(b"note", struct.pack("<I", 2) + b"held\0")
             + chunk(b"ltxt", struct.pack("<IIIHHHH", 1, 40, 0x206E6772, 0, 0, 0, 0) + b"tail\0"))
write("wav", "list-adtl-cue-texts", riff([fmt_mono16, chunk(b"LIST", cue_texts), chunk(b"data", pcm16(40))]))
# Cue texts claiming fewer bytes than their identifier, which made JUCE's reader read the rest of the file for each.
write("wav", "adtl-labl-claims-0",
      riff([fmt_mono16, chunk(b"LIST", b"adtl" + (b"labl" + struct.pack("<I", 0)) * 64), chunk(b"data", pcm16(40))]))
write("wav", "adtl-note-claims-ffffffff",
      riff([fmt_mono16, chunk(b"LIST", b"adtl" + (b"note" + struct.pack("<I", 0xFFFFFFFF)) * 64),
            chunk(b"data", pcm16(40))]))

ixml = b'<?xml version="1.0"?><BWFXML><IXML_VERSION>1.5</IXML_VERSION><NOTE>hum</NOTE></BWFXML>'
axml = b'<?xml version="1.0"?><core><title>A low hum</title></core>'
write("wav", "ixml-and-axml", riff([fmt_mono16, chunk(b"iXML", ixml), chunk(b"data", pcm16(40)),
                                    chunk(b"axml", axml)]))
# An entity that refers to itself: JUCE's XML parser recursed until the stack ended.
self_referring = b'<?xml version="1.0"?><!DOCTYPE BWFXML [<!ENTITY loop "&loop;">]><BWFXML>&loop;</BWFXML>'
write("wav", "regression-ixml-self-referring-entity",
      riff([fmt_mono16, chunk(b"iXML", self_referring), chunk(b"data", pcm16(40))]))
write("wav", "regression-axml-self-referring-entity",
      riff([fmt_mono16, chunk(b"data", pcm16(40)), chunk(b"axml", self_referring)]))

# --- the three language files, joined by NUL bytes ----------------------------------------------

resources = repo / "resources"
options = (resources / "language-options.json").read_bytes()
copy = (resources / "copy.json").read_bytes()
notices = (resources / "translation-notices.json").read_bytes()
write("languages", "product", options + b"\0" + copy + b"\0" + notices)
write("languages", "options-only", options)
write("languages", "no-files", b"")
write("languages", "small-rtl", "\0".join([
    json.dumps([{"route": "ar", "native": "\u0627\u0644\u0639\u0631\u0628\u064a\u0629", "dir": "rtl"},
                {"route": "en", "native": "English"}, {"route": "ar", "native": "again"}, {"native": ""},
                {"route": 5, "native": ["x"]}], ensure_ascii=False),
    json.dumps({"ar": {"language": "\u0644\u063a\u0629", "effects": "\u202e\u202d", "keyboardHelp": "x" * 3000},
                "en": {"language": 7, "preview": None}}, ensure_ascii=False),
    json.dumps({"ar": "\u0645\u0644\u0627\u062d\u0638\u0629", "en": ["not", "text"]}, ensure_ascii=False)]))
write("languages", "wrong-shapes", b'{"route":"es"}\0[]\0"text"')
write("languages", "deep", b"[" * 300 + b"]" * 300 + b"\0{}\0{}")
write("languages", "nesting-beyond-limit", "\0".join([
    with_member(options.decode("utf-8"), nested_arrays(64)),
    with_member(copy.decode("utf-8"), '"deep": ' + nested_objects(64)),
    with_member(notices.decode("utf-8"), '"deep": ' + nested_arrays(64))]))
write("languages", "regression-nested-50000", "\0".join([
    nested_arrays(50000), nested_objects(50000), '{"es": ' + nested_arrays(50000) + "}"]))

# --- zone audio: rate (4 bytes), stereo flag, repeat, level exponent, then 16-bit samples -------

def zone(rate, stereo, repeat, level, values):
    head = struct.pack("<IBBB", rate - 8000, 1 if stereo else 0, repeat - 1, level)
    return head + b"".join(struct.pack("<h", max(-32768, min(32767, int(v)))) for v in values)


write("zone", "sine-48k", zone(48000, False, 1, 0, [16000 * math.sin(2 * math.pi * 220 * k / 48000)
                                                    for k in range(6000)]))
write("zone", "held-steps-8k", zone(8000, False, 32, 0, [((k // 7) % 2) * 30000 - 15000 for k in range(400)]))
write("zone", "silence-then-burst", zone(44100, True, 4, 0, [0] * 1200 + [20000 * math.sin(k) for k in range(800)]))
write("zone", "tiny-levels", zone(96000, False, 16, 30, [(k * 7919) % 65536 - 32768 for k in range(1500)]))
write("zone", "one-sample", zone(192000, False, 1, 0, [12345]))
