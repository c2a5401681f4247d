// The page's download in a worker of its own: one message
// { picture: bytes of pics.d, format: 'webp' or 'gif' } in, progress
// messages { done, total } while it encodes, then { bytes } or { error }.
// Each export runs in a fresh instance of picshow-export.wasm, fetched once.
'use strict';
importScripts('picshow-export.js');

let wasmBinary = null;

onmessage = async (e) => {
  const { picture, format } = e.data;
  try {
    if (wasmBinary === null) {
      const response = await fetch('picshow-export.wasm');
      if (!response.ok) throw new Error('picshow-export.wasm: ' + response.status);
      wasmBinary = await response.arrayBuffer();
    }
    const m = await PicshowExport({
      wasmBinary,
      onExportProgress: (done, total) => postMessage({ done, total }),
    });
    m.FS.writeFile('/pics.d', picture);
    try {
      m._web_export(format === 'gif' ? 1 : 0);
    } catch (thrown) {
      // The program's end leaves through exit().
      if (!(thrown && thrown.name === 'ExitStatus')) throw thrown;
    }
    const size = m._web_export_size();
    if (size === 0) {
      postMessage({ error: m.UTF8ToString(m._web_export_error()) || 'no animation' });
      return;
    }
    const bytes = m.HEAPU8.slice(m._web_export_data(), m._web_export_data() + size);
    postMessage({ bytes }, [bytes.buffer]);
  } catch (thrown) {
    postMessage({ error: String(thrown && thrown.message ? thrown.message : thrown) });
  }
};
