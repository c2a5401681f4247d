// A picked picture made into a pics.d, away from the page's thread: one
// worker a pick, ended by the page when a newer pick comes, so that only the
// last pick's picture reaches the screen and a picture that takes long (or
// forever) to decode never holds the page. A message { file } in; then
// { progress } lines while it works and one answer: { pcx, note } to show,
// { asIs, note } for bytes that go to the show unchanged (a PCX, or a file
// of no format that the host programs convert: the program itself says
// what it makes of it), or { refused } with the one line why not.
//
// The size in the header is checked first, with the limits of the host
// programs, before any byte is decoded; a large picture is decoded
// straight to the size that the host's decoders shrink it to
// (createImageBitmap's resize: the browser holds what it decodes while it
// shrinks it, but neither it nor the converter keeps a full-size copy),
// and the converter's core turns it into the show's indices.
'use strict';
importScripts('picshow.js');

// As the host's ReadInput: no picture is larger than this.
const kMostBytes = 512 * 1024 * 1024;

function isPcx(bytes) {
  return bytes.length > 0 && bytes[0] === 10;  // the PCX manufacturer byte
}

// The picture's RGBA pixels, turned upright by the browser's reading of its
// EXIF orientation. keep: null for the picture's own size, or the size
// that the host's decoders shrink it to, { width, height } before any turn:
// the browser is asked for the side that stays that size whether it turns
// the picture or not (the height of a picture wider than tall), and keeps
// the shape.
async function pixelsOf(file, keep) {
  const options = { premultiplyAlpha: 'none', colorSpaceConversion: 'none' };
  if (keep !== null) {
    options.resizeQuality = 'medium';
    if (keep.width > keep.height) options.resizeHeight = keep.height;
    else options.resizeWidth = keep.width;
  }
  const bitmap = await createImageBitmap(file, options);
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.drawImage(bitmap, 0, 0);
  const size = { width: bitmap.width, height: bitmap.height };
  bitmap.close();
  return { rgba: context.getImageData(0, 0, size.width, size.height).data, ...size };
}

async function make(file) {
  const name = file.name;
  if (file.size > kMostBytes) {
    return { refused: name + ': too large for a picture' };
  }
  const bytes = new Uint8Array(await file.arrayBuffer());
  if (isPcx(bytes)) return { asIs: bytes, note: '' };
  const m = await Picshow({ noInitialRun: true });
  const at = m._malloc(bytes.length + 20);
  if (at === 0) return { refused: name + ': too large to read here' };
  m.HEAPU8.set(bytes, at);
  const out = (at + bytes.length + 3) & ~3;
  const checked = m._web_check_picture(at, bytes.length, out);
  const [width, height, keptWidth, keptHeight] = m.HEAP32.subarray(out >> 2, (out >> 2) + 4);
  m._free(at);
  if (checked === 0) {
    return { asIs: bytes,
             note: name + ': not a picture that picshow converts, so it is given to the show ' +
                 'as it is.' };
  }
  if (checked === 2) return { refused: name + ': ' + m.UTF8ToString(m._web_check_refusal()) };
  const reduced = keptWidth !== width || keptHeight !== height;
  postMessage({ progress: name + ': decoding ' + width + 'x' + height + '...' });
  let picture;
  try {
    picture = await pixelsOf(file, reduced ? { width: keptWidth, height: keptHeight } : null);
  } catch (e) {
    return { refused: name + ': this browser cannot decode it (' + e.message + ')' };
  }
  // The picture's own size, upright as the pixels are.
  const turned = (picture.width > picture.height) !== (width > height) && width !== height;
  const shown = reduced ? (turned ? { width: height, height: width } : { width, height })
                        : { width: picture.width, height: picture.height };
  postMessage({ progress: name + ': converting ' + shown.width + 'x' + shown.height + '...' });
  const rgba = m._malloc(picture.rgba.length);
  if (rgba === 0) {
    return { refused: name + ': ' + shown.width + 'x' + shown.height +
                 ' is too large to convert here' };
  }
  m.HEAPU8.set(picture.rgba, rgba);
  const pcx = m._web_convert(rgba, picture.width, picture.height, 0,
                             reduced ? shown.width : 0, reduced ? shown.height : 0);
  const note = m.UTF8ToString(m._web_converted_note());
  return { pcx: m.HEAPU8.slice(pcx, pcx + m._web_converted_size()),
           note: name + ': ' + shown.width + 'x' + shown.height + ' converted' +
               (note ? '; ' + note : '') };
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
