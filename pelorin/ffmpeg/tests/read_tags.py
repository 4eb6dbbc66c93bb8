#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints what an independent tag library reads of audio files, one JSON
object a line: title, artist, album, track, comment, the bytes of every
picture (as SHA-256) and how often each tag key occurs. RIFF INFO, which the library
does not read, is parsed here."""
import base64
import hashlib
import json
import struct
import sys

import mutagen
from mutagen.flac import Picture


def sha(data):
    return hashlib.sha256(bytes(data)).hexdigest()


def riff_info(path):
    with open(path, 'rb') as f:
        data = f.read()
    tags = {}
    at = 12
    while at + 8 <= len(data):
        kind, size = data[at:at + 4], struct.unpack('<I', data[at + 4:at + 8])[0]
        body = data[at + 8:at + 8 + size]
        if kind == b'LIST' and body[:4] == b'INFO':
            sub = 4
            while sub + 8 <= len(body):
                key, length = body[sub:sub + 4].decode('latin-1'), struct.unpack('<I', body[sub + 4:sub + 8])[0]
                tags[key] = body[sub + 8:sub + 8 + length].rstrip(b'\0').decode('utf-8', 'replace')
                sub += 8 + length + (length & 1)
        at += 8 + size + (size & 1)
    return {'title': tags.get('INAM'), 'artist': tags.get('IART'), 'album': tags.get('IPRD'),
            'track': tags.get('IPRT') or tags.get('ITRK'), 'comment': tags.get('ICMT'), 'pictures': [],
            'keys': {k: 1 for k in tags}}


def asf_picture(value):
    """The picture bytes of a WM/Picture value: kind, size, MIME type and
    description (UTF-16LE, each ended by a zero unit), then the data."""
    size = struct.unpack('<I', value[1:5])[0]
    at = 5
    for _ in range(2):
        while value[at:at + 2] != b'\0\0':
            at += 2
        at += 2
    return value[at:at + size]


def movie_user_data(path):
    """The texts of a QuickTime or 3GPP file's user data (moov.udta), which
    the library does not read: QuickTime's \xa9 strings (size, language,
    text) and 3GPP's full boxes (version and flags, language, text ended by
    a zero, and for the album a track number after it)."""
    with open(path, 'rb') as f:
        data = f.read()

    def boxes(at, end):
        while at + 8 <= end:
            size, kind = struct.unpack('>I4s', data[at:at + 8])
            if size < 8:
                return
            yield kind, at + 8, at + size
            at += size

    texts, track = {}, None
    for kind, start, end in boxes(0, len(data)):
        if kind != b'moov':
            continue
        for inner, istart, iend in boxes(start, end):
            if inner != b'udta':
                continue
            for key, kstart, kend in boxes(istart, iend):
                body = data[kstart:kend]
                if key.startswith(b'\xa9') and len(body) >= 4:
                    length = struct.unpack('>H', body[:2])[0]
                    texts[key.decode('latin-1')] = body[4:4 + length].decode('utf-8', 'replace')
                elif key in (b'titl', b'perf', b'albm', b'dscp') and len(body) > 6:
                    text, _, rest = body[6:].partition(b'\0')
                    texts[key.decode()] = text.decode('utf-8', 'replace')
                    if key == b'albm' and rest:
                        track = str(rest[0])
    get = lambda *keys: next((texts[k] for k in keys if k in texts), None)
    return {'title': get('\xa9nam', 'titl'), 'artist': get('\xa9ART', 'perf'), 'album': get('\xa9alb', 'albm'),
            'track': track, 'comment': get('\xa9cmt', 'dscp'), 'keys': {k: 1 for k in texts}}


def first(tags, *keys):
    for key in keys:
        value = tags.get(key)
        if value:
            value = value[0] if isinstance(value, list) else value
            if hasattr(value, 'text'):
                value = value.text[0]
            return str(value)
    return None


def read(path):
    if path.endswith('.wav'):
        return riff_info(path)
    if path.endswith(('.mov', '.3gp', '.3g2')):
        audio = mutagen.File(path)
        covers = audio.tags.get('covr', []) if audio is not None and audio.tags is not None else []
        return dict(movie_user_data(path), pictures=[sha(cover) for cover in covers])
    audio = mutagen.File(path)
    if audio is None or audio.tags is None:
        return {'title': None, 'artist': None, 'album': None, 'track': None, 'comment': None, 'pictures': [],
                'keys': {}}
    tags = audio.tags
    kind = type(audio).__name__
    keys = {}
    for key, value in tags.items():
        count = len(value) if isinstance(value, list) else 1
        keys[str(key)] = keys.get(str(key), 0) + count
    pictures = []
    if kind in ('MP3', 'AIFF'):
        pictures = [sha(frame.data) for frame in tags.getall('APIC')]
        track = first(tags, 'TRCK')
        comments = tags.getall('COMM')
        return {'title': first(tags, 'TIT2'), 'artist': first(tags, 'TPE1'), 'album': first(tags, 'TALB'),
                'track': track, 'comment': comments[0].text[0] if comments else None, 'pictures': pictures,
                'keys': keys, 'id3': tags.version[1]}
    if kind == 'MP4':
        pictures = [sha(cover) for cover in tags.get('covr', [])]
        trkn = tags.get('trkn')
        track = '%d/%d' % trkn[0] if trkn and trkn[0][1] else (str(trkn[0][0]) if trkn else None)
        return {'title': first(tags, '\xa9nam'), 'artist': first(tags, '\xa9ART'), 'album': first(tags, '\xa9alb'),
                'track': track, 'comment': first(tags, '\xa9cmt'), 'pictures': pictures, 'keys': keys}
    if kind == 'ASF':
        return {'title': first(tags, 'Title'), 'artist': first(tags, 'Author'),
                'album': first(tags, 'WM/AlbumTitle'), 'track': first(tags, 'WM/TrackNumber'),
                'comment': first(tags, 'Description'),
                'pictures': [sha(asf_picture(p.value)) for p in tags.get('WM/Picture', [])], 'keys': keys}
    if type(tags).__name__ == 'APEv2':
        pictures = [sha(bytes(v.value).split(b'\0', 1)[1]) for k, v in tags.items() if k.lower().startswith('cover art')]
        return {'title': first(tags, 'Title'), 'artist': first(tags, 'Artist'), 'album': first(tags, 'Album'),
                'track': first(tags, 'Track'), 'comment': first(tags, 'Comment'), 'pictures': pictures, 'keys': keys}
    # Vorbis comments: FLAC, Ogg Vorbis, Opus, FLAC in Ogg.
    if hasattr(audio, 'pictures'):
        pictures = [sha(p.data) for p in audio.pictures]
    for block in tags.get('metadata_block_picture', []):
        pictures.append(sha(Picture(base64.b64decode(block)).data))
    track = first(tags, 'tracknumber')
    total = first(tags, 'tracktotal', 'totaltracks')
    if track and total and '/' not in track:
        track = track + '/' + total
    return {'title': first(tags, 'title'), 'artist': first(tags, 'artist'), 'album': first(tags, 'album'),
            'track': track, 'comment': first(tags, 'comment', 'description'), 'pictures': pictures, 'keys': {k.lower(): v for k, v in keys.items()}}


# With --tsv: one line a file, tab-separated: file, title, artist, album,
# track, the pictures' hashes joined by commas, the most values any one key
# holds, the ID3 version (0 where there is none), comment.
tsv = len(sys.argv) > 1 and sys.argv[1] == '--tsv'
for name in sys.argv[2 if tsv else 1:]:
    result = read(name)
    result['file'] = name
    if not tsv:
        print(json.dumps(result, ensure_ascii=False))
        continue
    fields = [name] + [result.get(k) or '' for k in ('title', 'artist', 'album', 'track')]
    fields += [','.join(result['pictures']), str(max(result['keys'].values(), default=0)), str(result.get('id3', 0))]
    fields += [result.get('comment') or '']
    print('\t'.join(fields))
