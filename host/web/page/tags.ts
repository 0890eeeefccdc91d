// The names a file's display string is made of: its artist and title tags
// as the file holds them, and its name. The module composes the display
// string from them as render does (gdDisplayString), with render's
// transliteration; here the tags are only read.
import { parseBlob, type IAudioMetadata } from 'music-metadata';
import type { TrackNames } from './module';

// ID3v2.3 (and 2.2) frames may hold several values split at '/', which
// the tag reader splits; a value such as "AC/DC" is one name there, as
// render reads it, so the parts are joined again.
const slashSplitTags: Record<string, { artist: string; title: string }> = {
  'ID3v2.2': { artist: 'TP1', title: 'TT2' },
  'ID3v2.3': { artist: 'TPE1', title: 'TIT2' },
};

// RIFF INFO text is bytes without a stated encoding; the reader takes them
// as Latin-1, render as UTF-8. Read as UTF-8 where they are valid UTF-8.
function utf8OfLatin1(text: string): string {
  if (![...text].every((c) => c.charCodeAt(0) < 256)) return text;
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(Uint8Array.from(text, (c) => c.charCodeAt(0)));
  } catch {
    return text;
  }
}

function tagsOf(metadata: IAudioMetadata): { artist: string; title: string } {
  for (const [type, ids] of Object.entries(slashSplitTags)) {
    const frames = metadata.native[type];
    if (frames === undefined) continue;
    const joined = (id: string) => frames.filter((f) => f.id === id).map((f) => String(f.value)).join('/');
    return { artist: joined(ids.artist), title: joined(ids.title) };
  }
  const artist = metadata.common.artist ?? '';
  const title = metadata.common.title ?? '';
  if (metadata.native.exif !== undefined && metadata.format.container === 'WAVE') {
    return { artist: utf8OfLatin1(artist), title: utf8OfLatin1(title) };
  }
  return { artist, title };
}

export async function namesOf(file: File): Promise<TrackNames> {
  let tags = { artist: '', title: '' };
  try {
    tags = tagsOf(await parseBlob(file, { duration: false, skipCovers: true }));
  } catch {
    // No tags we can read: the file name stands in.
  }
  return { artist: tags.artist, title: tags.title, fileName: file.name };
}
