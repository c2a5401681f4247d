// The page around the program: canvas#screen is the VGA monitor, #terminal
// the PC's text screen. Each run is a module of its own, since the program
// keeps its state in module variables: "Run again" and a new picture start
// a fresh one. Once the colours cycle, "Download WebP" and "Download GIF"
// have the recorder's export make the animation of the picture in a worker
// (export_worker.js), which loads its WebAssembly only then.
'use strict';
(function () {
  const kWidth = 320;
  const kHeight = 200;
  // A fault of the simulated PC ends the run as it ends the desktop program:
  // with EX_SOFTWARE, host::kSoftwareExit of src/host/exits.h.
  const kSoftwareExit = 70;
  // Two taps closer than this in time make a double tap; a single tap
  // waits this long before it counts as a key.
  const kDoubleTapMs = 300;

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const terminal = document.getElementById('terminal');
  const note = document.getElementById('note');
  const fileInput = document.getElementById('picture-file');
  const runAgain = document.getElementById('run-again');
  const monitor = document.getElementById('monitor');
  const fullScreen = document.getElementById('full-screen');
  const downloads = { webp: document.getElementById('download-webp'),
                      gif: document.getElementById('download-gif') };
  const progress = document.getElementById('progress');
  const ended = document.getElementById('ended');
  const endedWords = document.getElementById('ended-words');
  const exitCode = document.getElementById('exit-code');

  // The module's code, fetched (index.html asks for it first, beside the
  // scripts) and compiled once for every run, while the picture comes:
  // compiled as it arrives where the server says application/wasm.
  const wasmModule = fetch('picshow.wasm').then((r) => {
    if (!r.ok) throw new Error('picshow.wasm: ' + r.status + ' ' + r.statusText);
    return WebAssembly.compileStreaming(r.clone())
        .catch(() => r.arrayBuffer().then((bytes) => WebAssembly.compile(bytes)));
  });
  let picture = null;  // the bytes of pics.d; null: there is no such file
  // What the downloads of its run are called, before .webp or .gif.
  let pictureName = 'picshow';
  let current = null;  // the run on the monitor
  let firstFrame = true;
  let framePending = false;

  function blank() {
    context.fillStyle = '#000';
    context.fillRect(0, 0, kWidth, kHeight);
  }

  // The program's standard output, as the text screen shows it.
  function write(bytes) {
    let text = '';
    for (const b of bytes) {
      if (b !== 13) text += String.fromCharCode(b);
    }
    terminal.textContent += text;
  }

  // What the end of the program means, in words, by its exit code (the
  // README's table); the program's own line above says more for a picture
  // that did not load.
  function endWords(code) {
    switch (code) {
      case 0: return 'The show has ended.';
      case 255: return 'The show was stopped by Ctrl-C or Ctrl-Break.';
      case kSoftwareExit: return 'The simulated PC stopped.';
      default: return 'The picture could not be shown.';
    }
  }

  function end(run, code) {
    if (run !== current || run.ended) return;
    run.ended = true;
    present();
    ended.hidden = false;
    endedWords.textContent = endWords(code) +
        ' Run again starts it anew; or choose a picture of your own.';
    exitCode.textContent = 'exit code ' + code;
    runAgain.hidden = false;
    // Full screen would leave a black screen with no controls on it.
    if (document.fullscreenElement !== null) document.exitFullscreen().catch(() => {});
  }

  function fault(run, what) {
    if (run !== current || run.ended) return;
    const text = typeof what === 'number' ? 'a C++ exception' : String(what);
    write(new TextEncoder().encode('picshow: simulated PC stopped: ' + text + '\n'));
    end(run, kSoftwareExit);
  }

  function stop() {
    if (current === null) return;
    current.options.stopped = true;  // its timer never wakes it again
    current = null;
  }

  async function start(bytes, name) {
    let compiled;
    try {
      compiled = await wasmModule;
    } catch (e) {
      note.textContent = e.message;
      return;
    }
    stop();
    terminal.textContent = '';
    ended.hidden = true;
    runAgain.hidden = true;
    for (const button of Object.values(downloads)) button.hidden = true;
    blank();
    const run = { module: null, ended: false, options: null, frames: 0, name };
    run.options = {
      // Each run a new instance of the one compiled module.
      instantiateWasm: (imports, done) => {
        WebAssembly.instantiate(compiled, imports).then((instance) => done(instance, compiled));
        return {};
      },
      preRun: [(m) => { if (bytes !== null) m.FS.writeFile('/pics.d', bytes); }],
      onProgramOutput: (text) => { if (run === current) write(text); },
      onProgramEnd: (code) => end(run, code),
      // The program runs at animation frames and the page presents right
      // after it, in the same frame; a screen that comes at another time
      // (the start) asks for a frame of its own.
      onFrame: () => {
        run.frames++;
        if (run === current) present();
      },
      onRetrace: () => { if (run === current) retrace(run); },
      onScreen: () => { if (run === current) requestPresent(); },
      onCycled: () => {
        if (run !== current) return;
        run.picture = bytes;
        for (const button of Object.values(downloads)) button.hidden = false;
      },
      // A misuse of the simulated PC throws in C++ as on the host, and with
      // exception catching off in this build that stops the module: its
      // runtime ends it through quit (or abort), not through the program's
      // end. exit() passes through quit too, with an ExitStatus.
      onAbort: (what) => fault(run, what),
      quit: (status, thrown) => {
        if (!(thrown && thrown.name === 'ExitStatus')) fault(run, thrown);
        throw thrown;
      },
    };
    current = run;
    Picshow(run.options).then((m) => {
      run.module = m;
      requestPresent();
    });
    canvas.focus();
  }

  // What scripts may watch of the show, in the program's time rather than
  // in frames the browser managed to draw: `shownAt`, the program's time in
  // ms of the retrace whose screen the canvas shows; and, once a script sets
  // `retraceEvents` (they cost the show a little CPU), at every retrace a
  // 'picshow-retrace' event on the canvas whose detail holds the program's
  // time (programMs), the browser's time let slip so far (slippedMs), the
  // page's time (pageMs), the animation frames in which the program has
  // run before this one (frame; those of one frame share it) and the sum of
  // the DAC's 768 levels (level). `picking` is true while a picked picture
  // is being read, checked and converted.
  const watch = { shownAt: null, picking: false, retraceEvents: false };
  window.picshow = watch;

  function retrace(run) {
    const m = run.module;
    if (m === null) return;  // its first screen, before the module is known
    run.retraceMs = m._web_program_ms();
    if (!watch.retraceEvents) return;
    const dac = m.HEAPU8.subarray(m._web_dac(), m._web_dac() + 768);
    let level = 0;
    for (let i = 0; i < dac.length; i++) level += dac[i];
    canvas.dispatchEvent(new CustomEvent('picshow-retrace', { detail: {
      programMs: run.retraceMs, slippedMs: m._web_slipped_ms(), pageMs: performance.now(),
      frame: run.frames, level } }));
  }

  // The newest screen of the program, with the DAC of its retrace.
  function present() {
    const run = current;
    if (run === null || run.module === null) return;
    const m = run.module;
    if (!m._web_present()) return;
    // The pixels in the module's memory, as they are (the view is made
    // anew should the memory grow).
    if (!run.image || run.image.data.buffer !== m.HEAPU8.buffer) {
      const pixels = new Uint8ClampedArray(m.HEAPU8.buffer, m._web_pixels(),
                                           kWidth * kHeight * 4);
      run.image = new ImageData(pixels, kWidth, kHeight);
    }
    context.putImageData(run.image, 0, 0);
    watch.shownAt = run.retraceMs === undefined ? null : run.retraceMs;
    if (firstFrame) {
      firstFrame = false;
      performance.mark('picshow-first-frame');
    }
  }

  // An animation frame for a screen that came outside the program's own
  // frames.
  function requestPresent() {
    if (framePending) return;
    framePending = true;
    requestAnimationFrame(() => {
      framePending = false;
      present();
    });
  }

  // Hands a key to the running program; true when it takes it. The call
  // goes to the export directly: emscripten's ccall, made while the program
  // sleeps in a wait for the retrace, would return a promise of the
  // program's end instead of the answer.
  function deliverKey(key, code, mods) {
    const run = current;
    if (run === null || run.module === null || run.ended) return false;
    const m = run.module;
    const encoder = new TextEncoder();
    const strings = [encoder.encode(key + '\0'), encoder.encode(code + '\0')];
    const at = strings.map((bytes) => {
      const p = m._malloc(bytes.length);
      m.HEAPU8.set(bytes, p);
      return p;
    });
    const taken = m._web_key(at[0], at[1], mods) !== 0;
    at.forEach((p) => m._free(p));
    return taken;
  }

  // The Escape that leaves full screen belongs to the browser, whether its
  // keydown comes while the page is in full screen, between the browser
  // leaving it and the page's fullscreenchange, or just after that.
  let inFullScreen = false;  // as the last fullscreenchange said
  let leftFullScreenAt = -Infinity;
  const kEscapeGraceMs = 500;
  document.addEventListener('fullscreenchange', () => {
    inFullScreen = document.fullscreenElement !== null;
    if (!inFullScreen) leftFullScreenAt = performance.now();
  });
  function escapeIsTheBrowsers() {
    return document.fullscreenElement !== null || inFullScreen ||
        performance.now() - leftFullScreenAt < kEscapeGraceMs;
  }

  // Keys reach the program while the page has focus and the program runs.
  document.addEventListener('keydown', (e) => {
    if (e.isComposing) return;
    if (e.key === 'Escape' && escapeIsTheBrowsers()) return;
    const mods = (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0);
    if (deliverKey(e.key, e.code, mods)) e.preventDefault();
  });

  function toggleFullScreen() {
    if (document.fullscreenElement !== null) {
      document.exitFullscreen().catch(() => {});
    } else if (document.fullscreenEnabled) {
      monitor.requestFullscreen({ navigationUI: 'hide' }).catch((e) => {
        note.textContent = 'Full screen: ' + e.message;
      });
    }
  }
  fullScreen.addEventListener('click', toggleFullScreen);
  // A browser without full screen for a page's element (a phone's, often)
  // shows no button for it.
  fullScreen.hidden = !document.fullscreenEnabled;

  // A tap or a click on the screen is a key press, the space bar's; two
  // in quick succession go full screen (or leave it) instead.
  let tapTimer = null;
  canvas.addEventListener('click', () => {
    if (tapTimer !== null) {
      clearTimeout(tapTimer);
      tapTimer = null;
      toggleFullScreen();
      return;
    }
    tapTimer = setTimeout(() => {
      tapTimer = null;
      deliverKey(' ', 'Space', 0);
    }, kDoubleTapMs);
  });

  // A file's size as people read it: 5.4 MB, 312.5 kB, 46 bytes (decimal
  // units, as file managers give them).
  function sizeInWords(bytes) {
    if (bytes < 1000) return bytes + (bytes === 1 ? ' byte' : ' bytes');
    if (bytes < 1000 * 1000) return (bytes / 1000).toFixed(1) + ' kB';
    return (bytes / (1000 * 1000)).toFixed(1) + ' MB';
  }

  // The animation of the picture on the screen, as
  // picshow-record --loop --scale 1 --video NAME.FORMAT makes it.
  // Threads for the export where the page may have them: the processors,
  // up to a number that the runs of a loop keep busy, each thread being a
  // worker with its own instance.
  const kMostExportThreads = 16;
  let exporter = null;  // the worker of the download under way
  let exporting = false;
  function download(format) {
    const run = current;
    if (exporting || run === null || !run.picture) return;
    exporting = true;
    for (const button of Object.values(downloads)) button.disabled = true;
    const name = run.name + '.' + format;
    const label = format === 'webp' ? 'WebP' : 'GIF';
    progress.value = 0;
    progress.hidden = false;
    note.textContent = name + ': encoding the ' + label + '...';
    exporter = new Worker('export_worker.js');
    const started = performance.now();
    const finish = (text) => {
      exporting = false;
      // Its threads' workers go with it.
      if (exporter !== null) exporter.terminate();
      exporter = null;
      progress.hidden = true;
      for (const button of Object.values(downloads)) button.disabled = false;
      note.textContent = text;
    };
    exporter.onmessage = (e) => {
      const m = e.data;
      if (m.total !== undefined) {
        if (m.total > 0) {
          progress.value = m.done / m.total;
          note.textContent = name + ': encoding the ' + label + ', frame ' + m.done + ' of ' +
              m.total;
        }
        return;
      }
      if (m.error !== undefined) {
        finish(name + ': no animation: ' + m.error);
        return;
      }
      performance.measure('picshow-download-' + format, { start: started });
      const seconds = (performance.now() - started) / 1000;
      const blob = new Blob([m.bytes], { type: format === 'webp' ? 'image/webp' : 'image/gif' });
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      finish(name + ': ' + sizeInWords(m.bytes.length) + ', made in ' + seconds.toFixed(1) +
             ' s' +
             (m.threads > 0 ? ' on ' + m.threads + ' threads' : ' on one thread'));
    };
    // A worker whose script does not load reports no message, only this.
    exporter.onerror = (e) => {
      e.preventDefault();
      finish(name + ': no animation: the export did not load' +
             (e.message ? ' (' + e.message + ')' : ''));
    };
    const threads = Math.min(navigator.hardwareConcurrency || 1, kMostExportThreads);
    exporter.postMessage({ picture: run.picture.slice(), format, threads });
  }
  downloads.webp.addEventListener('click', () => download('webp'));
  downloads.gif.addEventListener('click', () => download('gif'));

  // A name for the downloads from a file's or a URL's name, without its
  // extension.
  function nameOf(path) {
    const base = path.split(/[/\\]/).pop().replace(/[?#].*$/, '').replace(/\.[^.]*$/, '');
    return base || 'picshow';
  }

  async function fetchPicture(url, request) {
    try {
      const response = await request;
      if (!response.ok) {
        note.textContent = url + ': ' + response.status + ' ' + response.statusText;
        return null;
      }
      return new Uint8Array(await response.arrayBuffer());
    } catch (e) {
      note.textContent = url + ': ' + e.message;
      return null;
    }
  }

  // A picture of one's own, read, checked and converted in a worker of its
  // own (picture_worker.js) while the show on the screen goes on. Each pick
  // ends the worker of the one before it: only the last pick reaches the
  // screen, and "Download" always holds what is on it.
  let picker = null;  // the worker of the pick under way
  function takeFile(file) {
    if (picker !== null) picker.terminate();
    const worker = new Worker('picture_worker.js');
    picker = worker;
    watch.picking = true;
    note.textContent = file.name + ': reading...';
    const settle = (text) => {
      worker.terminate();
      if (picker !== worker) return;
      picker = null;
      watch.picking = false;
      note.textContent = text;
    };
    worker.onmessage = (e) => {
      if (picker !== worker) return;
      const m = e.data;
      if (m.progress !== undefined) {
        note.textContent = m.progress;
        return;
      }
      if (m.refused !== undefined) {
        settle(m.refused);
        return;
      }
      settle(m.note);
      picture = m.pcx !== undefined ? m.pcx : m.asIs;
      pictureName = nameOf(file.name);
      start(picture, pictureName);
    };
    worker.onerror = (e) => {
      e.preventDefault();
      settle(file.name + ': the converter did not load' + (e.message ? ' (' + e.message + ')' : ''));
    };
    worker.postMessage({ file });
  }

  fileInput.addEventListener('change', () => {
    if (fileInput.files.length > 0) takeFile(fileInput.files[0]);
  });
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dragging');
    if (e.dataTransfer.files.length > 0) takeFile(e.dataTransfer.files[0]);
  });
  runAgain.addEventListener('click', () => start(picture, pictureName));

  blank();
  // index.html asked for the picture before the scripts loaded.
  const url = window.picshowPicture.url;
  pictureName = nameOf(url);
  fetchPicture(url, window.picshowPicture.response).then((bytes) => {
    picture = bytes;
    start(picture, pictureName);
  });
})();
