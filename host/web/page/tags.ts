// What the plug-in is told about a file: "Artist / Title" from its tags,
// else the file name without its extension, romanised to ASCII (as render
// does with ICU).
import { parseBlob } from 'music-metadata';
import anyAscii from 'any-ascii';

export async function displayStringOf(file: File): Promise<string> {
  let artist = '';
  let title = '';
  try {
    const metadata = await parseBlob(file, { duration: false, skipCovers: true });
    artist = metadata.common.artist ?? '';
    title = metadata.common.title ?? '';
  } catch {
    // No tags we can read: the file name stands in.
  }
  if (title === '') {
    const dot = file.name.lastIndexOf('.');
    title = dot > 0 ? file.name.slice(0, dot) : file.name;
  }
  return anyAscii(artist === '' ? title : `${artist} / ${title}`);
}
