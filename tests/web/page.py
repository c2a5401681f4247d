"""The page as people meet it: build/web served on 127.0.0.1 and opened in
Debian's headless Chromium, with what the tests read of it (the canvas
through toDataURL(), the terminal) and independent formulas for what it
should show."""

import base64
import functools
import http.server
import io
import os
import shutil
import tempfile
import threading
import time

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.actions import interaction
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.pointer_input import PointerInput
from selenium.webdriver.common.by import By

WIDTH = 320
HEIGHT = 200
RETRACE_HZ = 70.086


class Server:
    """build/web at /, and a directory of the test's own files at /fixtures/,
    on a free port of 127.0.0.1. An isolated server sends the two headers
    that make its pages cross-origin isolated, with SharedArrayBuffer and
    so WebAssembly's threads."""

    def __init__(self, web_dir, fixture_dir, isolated=False):
        web_dir = os.path.abspath(web_dir)
        fixture_dir = os.path.abspath(fixture_dir)

        class Handler(http.server.SimpleHTTPRequestHandler):
            extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                              '.wasm': 'application/wasm', '.js': 'text/javascript'}

            def translate_path(self, path):
                root, prefix = web_dir, '/'
                if path.startswith('/fixtures/'):
                    root, prefix = fixture_dir, '/fixtures/'
                self.directory = root
                return super().translate_path('/' + path[len(prefix):])

            def end_headers(self):
                if isolated:
                    self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
                    self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
                super().end_headers()

            def log_message(self, *args):
                pass

        self._httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
        self.port = self._httpd.server_address[1]
        self._thread = threading.Thread(target=self._httpd.serve_forever, daemon=True)
        self._thread.start()

    def url(self, query=''):
        return 'http://127.0.0.1:%d/%s' % (self.port, query)

    def close(self):
        self._httpd.shutdown()
        self._httpd.server_close()


def chromium_flags(user_data_dir):
    flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
             '--disable-background-networking', '--disable-component-update',
             '--disable-sync', '--user-data-dir=' + user_data_dir,
             '--window-size=1024,768']
    # Chromium's sandbox cannot start for root; it stays on for anyone else.
    if os.geteuid() == 0:
        flags.append('--no-sandbox')
    return flags


class Browser:
    """One headless Chromium with a new empty profile."""

    def __init__(self):
        self._profile = tempfile.mkdtemp(prefix='picshow-chromium-')
        options = webdriver.ChromeOptions()
        options.binary_location = '/usr/bin/chromium'
        for flag in chromium_flags(self._profile):
            options.add_argument(flag)
        self.driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'),
                                       options=options)

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self._profile, ignore_errors=True)

    def open(self, url):
        self.driver.get(url)

    def shot(self):
        """(page time in ms, RGBA bytes of the canvas through toDataURL())."""
        t, data_url = self.driver.execute_script(
            "return [performance.now(), document.getElementById('screen').toDataURL()];")
        png = base64.b64decode(data_url.split(',', 1)[1])
        picture = Image.open(io.BytesIO(png)).convert('RGBA')
        assert picture.size == (WIDTH, HEIGHT), picture.size
        return t, picture.tobytes()

    def shown(self):
        """(the program's time in ms of the retrace on the canvas, RGBA bytes
        of the canvas), read in one turn of the page's thread."""
        at, data_url = self.driver.execute_script(
            "return [picshow.shownAt, document.getElementById('screen').toDataURL()];")
        png = base64.b64decode(data_url.split(',', 1)[1])
        return at, Image.open(io.BytesIO(png)).convert('RGBA').tobytes()

    def record_retraces(self):
        """From now on the page's retrace events are kept, for retraces()."""
        self.driver.execute_script("""
            window.testRetraces = [];
            picshow.retraceEvents = true;
            if (!window.testRecording) {
              window.testRecording = true;
              document.getElementById('screen').addEventListener('picshow-retrace',
                  (e) => window.testRetraces.push(e.detail));
            }""")

    def retraces(self):
        """The retrace events since record_retraces() or the last call, each
        a dict of programMs, slippedMs, pageMs and level."""
        return self.driver.execute_script(
            'const r = window.testRetraces; window.testRetraces = []; return r;')

    def terminal(self):
        return self.driver.find_element(By.ID, 'terminal').text

    def screenshot(self):
        """What the browser shows of the viewport, as a PIL RGB picture."""
        png = self.driver.get_screenshot_as_png()
        return Image.open(io.BytesIO(png)).convert('RGB')

    def taps(self, element, count=1):
        """Taps the element's centre with a finger, count times in quick
        succession."""
        builder = ActionBuilder(self.driver,
                                mouse=PointerInput(interaction.POINTER_TOUCH, 'finger'))
        builder.pointer_action.move_to(element)
        for i in range(count):
            if i > 0:
                builder.pointer_action.pause(0.05)
            builder.pointer_action.pointer_down().pointer_up()
        builder.perform()

    def emulate_phone(self, width, height):
        """A touch screen of width x height CSS pixels, as a phone's."""
        self.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                                    {'enabled': True, 'maxTouchPoints': 5})
        self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                                    {'width': width, 'height': height,
                                     'deviceScaleFactor': 1, 'mobile': True})

    def allow_downloads(self, directory):
        """Downloads go to directory, without asking."""
        self.driver.execute_cdp_cmd('Browser.setDownloadBehavior',
                                    {'behavior': 'allow', 'downloadPath': directory})

    def renderer_peak_bytes(self):
        """The largest peak resident memory (VmHWM) of this browser's
        renderer processes, where the page, its workers and their
        WebAssembly live."""
        parents, commands = {}, {}
        for pid in filter(str.isdigit, os.listdir('/proc')):
            try:
                with open('/proc/%s/stat' % pid) as f:
                    parents[int(pid)] = int(f.read().rsplit(')', 1)[1].split()[1])
                with open('/proc/%s/cmdline' % pid, 'rb') as f:
                    commands[int(pid)] = f.read()
            except OSError:
                continue
        ours = {self.driver.service.process.pid}
        for _ in range(4):  # chromedriver, chromium, its zygotes, the renderers
            ours |= {pid for pid, parent in parents.items() if parent in ours}
        peak = 0
        for pid in ours:
            if b'--type=renderer' not in commands.get(pid, b''):
                continue
            with open('/proc/%d/status' % pid) as f:
                for line in f:
                    if line.startswith('VmHWM:'):
                        peak = max(peak, int(line.split()[1]) * 1024)
        return peak

    def console_errors(self, allowed_urls=()):
        """The errors that the console logged since the last call, but for
        the browser's own note of a failed request for one of
        allowed_urls."""
        errors = []
        for entry in self.driver.get_log('browser'):
            if entry['level'] != 'SEVERE':
                continue
            if entry['source'] == 'network' and any(
                    entry['message'].startswith(url + ' ') for url in allowed_urls):
                continue
            errors.append(entry['message'])
        return errors

    def wait_for(self, predicate, seconds, what):
        deadline = time.monotonic() + seconds
        while True:
            value = predicate()
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError('timed out waiting for ' + what)
            time.sleep(0.02)

    def exit_code(self):
        """The exit code that the end line gives in its small print, or None
        while the program runs."""
        ended = self.driver.find_element(By.ID, 'ended')
        if not ended.is_displayed():
            return None
        text = self.driver.find_element(By.ID, 'exit-code').text
        assert text.startswith('exit code '), text
        return int(text.split()[-1])

    def end_words(self):
        return self.driver.find_element(By.ID, 'ended-words').text

    def wait_for_pick(self, seconds=60):
        """Until the page has done with the pictures picked: the last one is
        on its way to the screen, or refused."""
        self.wait_for(lambda: not self.driver.execute_script('return picshow.picking;'),
                      seconds, 'the end of the pick')

    def wait_for_exit(self, seconds=10):
        """The exit code, once the program has ended."""
        return self.wait_for(lambda: self.exit_code() is not None, seconds, 'the end') and \
            self.exit_code()


def level8(v):
    return (v * 255 + 31) // 63


@functools.lru_cache(maxsize=None)
def gradient():
    """The DAC after the fade-in: entry i is i, i/2, i/4, of which the DAC
    keeps the low 6 bits, widened to 8 bits."""
    return [(level8(i & 63), level8((i >> 1) & 63), level8((i >> 2) & 63)) for i in range(256)]


def rotated(n):
    """Entry 0 stays; entry k (1..255) shows entry 1 + (k - 1 + n) mod 255."""
    g = gradient()
    return [g[0]] + [g[1 + (k - 1 + n) % 255] for k in range(1, 256)]


def find_rotation(rgba, indices):
    """The n for which every pixel shows its index under the gradient rotated
    n places, or None."""
    g = gradient()
    where = {c: i for i, c in enumerate(g) if i > 0}
    for p, k in enumerate(indices):
        if k == 0:
            continue
        c = tuple(rgba[4 * p:4 * p + 3])
        if c not in where:
            return None
        n = (where[c] - k) % 255
        break
    else:
        return None
    palette = rotated(n)
    for p, k in enumerate(indices):
        if tuple(rgba[4 * p:4 * p + 3]) != palette[k] or rgba[4 * p + 3] != 255:
            return None
    return n


def animation_frames(path):
    """Each frame of an animated WebP or GIF as the decoder composes it:
    (RGBA bytes, duration in ms), and the loop count."""
    frames = []
    with Image.open(path) as animation:
        for i in range(animation.n_frames):
            animation.seek(i)
            frames.append((animation.convert('RGBA').tobytes(), animation.info['duration']))
        return frames, animation.info.get('loop')


def brightness(rgba):
    return sum(rgba[i] + rgba[i + 1] + rgba[i + 2] for i in range(0, len(rgba), 4))


def test_indices():
    """Every index, 0 included, in runs of four pixels, every run and every
    row different from its neighbours: a picture shown one pixel or one
    rotation off is seen."""
    return bytes(((x // 4) * 7 + y * 3) & 255 for y in range(HEIGHT) for x in range(WIDTH))


def encode_pcx(indices, palette):
    """A 320x200 256-colour PCX: header, run-length encoded rows, 12 and the
    palette."""
    header = bytearray(128)
    header[0:4] = bytes([10, 5, 1, 8])
    header[8:12] = (WIDTH - 1).to_bytes(2, 'little') + (HEIGHT - 1).to_bytes(2, 'little')
    header[65] = 1
    header[66:68] = WIDTH.to_bytes(2, 'little')
    data = bytearray()
    for y in range(HEIGHT):
        row = indices[y * WIDTH:(y + 1) * WIDTH]
        x = 0
        while x < WIDTH:
            run = 1
            while x + run < WIDTH and run < 63 and row[x + run] == row[x]:
                run += 1
            if run > 1 or row[x] >= 0xC0:
                data += bytes([0xC0 + run, row[x]])
            else:
                data.append(row[x])
            x += run
    return bytes(header) + bytes(data) + bytes([12]) + bytes(palette)


def decode_pcx(data):
    """The 64000 indices of a 320x200 PCX."""
    out = bytearray()
    i = 128
    while len(out) < WIDTH * HEIGHT:
        b = data[i]
        i += 1
        if b >= 0xC0:
            out += bytes([data[i]]) * (b - 0xC0)
            i += 1
        else:
            out.append(b)
    return bytes(out[:WIDTH * HEIGHT])


def webp_lossless_bomb(side=16383):
    """A lossless WebP of side x side pixels, all black, in a few bytes:
    no transforms, no colour cache, and five prefix codes of one symbol
    each, so that every pixel takes no bits at all."""
    bits = [0, 0, 0] + [1, 0, 0, 0] * 5  # LSB first
    data = bytearray((sum(b << i for i, b in enumerate(bits[k:k + 8]))
                      for k in range(0, len(bits), 8)))
    header = (side - 1) | (side - 1) << 14  # no alpha, version 0
    chunk = bytes([0x2F]) + header.to_bytes(4, 'little') + bytes(data)
    if len(chunk) % 2:
        chunk += bytes(1)
    body = b'WEBP' + b'VP8L' + len(chunk).to_bytes(4, 'little') + chunk
    return b'RIFF' + len(body).to_bytes(4, 'little') + body

