// A picked picture made into a pics.d, away from the page's thread: one
// worker a pick, ended by the page when a newer pick comes, so that only the
// last pick's picture reaches the screen and a picture that takes long (or
// forever) to decode never holds the page. A message { file } in; then
// { progress } lines while it works and one answer: { pcx, note } to show,
// { asIs, note } for bytes that go to the show unchanged (a PCX, or a file
// of no format that the host programs convert: the program itself says
// what it makes of it), or { refused } with the one line why not.
//
// It is taken as the host programs take it, by their own code compiled to
// WebAssembly (picshow-picture.wasm): the size in the header is checked
// first, with their limits, before any byte is decoded; then their
// decoders decode it, a large picture shrunk while it is decoded, and read
// its EXIF orientation; their turn stands it upright, and the converter's
// core turns it into the show's indices. The browser's own decoders are
// not used: they turn a picture by their own reading of its orientation,
// which differs from the host's for some files, whatever
// createImageBitmap's imageOrientation asks.
'use strict';
importScripts('picshow-picture.js');

// As the host's ReadInput: no picture is larger than this.
const kMostBytes = 512 * 1024 * 1024;

function isPcx(bytes) {
  return bytes.length > 0 && bytes[0] === 10;  // the PCX manufacturer byte
}

async function make(file) {
  const name = file.name;
  if (file.size > kMostBytes) {
    return { refused: name + ': too large for a picture' };
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (isPcx(bytes)) return { asIs: bytes, note: '' };
  const m = await PicshowPicture();
  // The bytes, the name (a TGA is known by its ending) and room for the
  // answers.
  const nameBytes = new TextEncoder().encode(name + '\0');
  const at = m._malloc(bytes.length + nameBytes.length + 12);
  if (at === 0) return { refused: name + ': too large to read here' };
  m.HEAPU8.set(bytes, at);
  m.HEAPU8.set(nameBytes, at + bytes.length);
  const out = (at + bytes.length + nameBytes.length + 3) & ~3;
  const refusal = () => ({ refused: name + ': ' + m.UTF8ToString(m._web_refusal()) });
  const checked = m._web_check_picture(at, bytes.length, at + bytes.length, out);
  if (checked === 0) {
    return { asIs: bytes,
             note: name + ': not a picture that picshow converts, so it is given to the show ' +
                 'as it is.' };
  }
  if (checked === 2) return refusal();
  const header = m.HEAP32.subarray(out >> 2, (out >> 2) + 2);
  const size = header[0] > 0 ? ' ' + header[0] + 'x' + header[1] : '';
  postMessage({ progress: name + ': decoding' + size + '...' });
  if (m._web_decode(at, bytes.length, out) === 0) return refusal();
  // The picture's own size, upright.
  const [width, height] = m.HEAP32.subarray(out >> 2, (out >> 2) + 2);
  m._free(at);
  postMessage({ progress: name + ': converting ' + width + 'x' + height + '...' });
  const pcx = m._web_convert();
  if (pcx === 0) return refusal();
  const note = m.UTF8ToString(m._web_converted_note());
  return { pcx: m.HEAPU8.slice(pcx, pcx + m._web_converted_size()),
           note: name + ': ' + width + 'x' + height + ' converted' + (note ? '; ' + note : '') };
}

onmessage = async (e) => {
  let answer;
  try {
    answer = await make(e.data.file);
  } catch (thrown) {
    answer = { refused: e.data.file.name + ': the converter stopped (' +
                   String(thrown && thrown.message ? thrown.message : thrown) + ')' };
  }
  postMessage(answer);
};
