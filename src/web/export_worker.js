// The page's download in a worker of its own, one a download: a message
// { picture: bytes of pics.d, format: 'webp' or 'gif', threads } in,
// progress messages { done, total } while it encodes, then { bytes } or
// { error }. A cross-origin-isolated page (one served with the two headers
// that give it SharedArrayBuffer) gets the export on threads, encoding the
// WebP's runs of frames side by side as picshow-record does; any other the
// export on this worker's one thread. The file is the same.
'use strict';
const threaded = self.crossOriginIsolated === true;
const script = threaded ? 'picshow-export-threads.js' : 'picshow-export.js';
importScripts(script);

onmessage = async (e) => {
  const { picture, format } = e.data;
  const threads = threaded ? e.data.threads : 0;
  try {
    const m = await PicshowExport({
      // The threads' workers load the same script.
      mainScriptUrlOrBlob: script,
      exportThreads: threads,
      onExportProgress: (done, total) => postMessage({ done, total }),
    });
    m.FS.writeFile('/pics.d', picture);
    try {
      m._web_export(format === 'gif' ? 1 : 0, threads);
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
    postMessage({ bytes, threads }, [bytes.buffer]);
  } catch (thrown) {
    postMessage({ error: String(thrown && thrown.message ? thrown.message : thrown) });
  }
};
