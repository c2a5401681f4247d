#!/usr/bin/python3
"""Figures of the page: the size of its script and WebAssembly gzipped, the
time from a page load on 127.0.0.1 to the first frame on the canvas, and
the CPU of the browser's renderer process while the colours cycle, in
Debian's headless Chromium (the flags of the tests). The CPU figure comes
with floors measured the same way: a page that only asks for every
animation frame, one that changes one pixel of a 320x200 canvas at each,
one that puts all of its pixels at each, as the show does while the
colours cycle, and one that changes one pixel at each frame and runs a
timer at every retrace, as the page did before it ran the program at its
animation frames. Then the download: the size of its part gzipped, and the
time from a click on "Download WebP" (and "Download GIF") to the file, on
the bundled sample, as the page measures it, on one thread and, served
cross-origin isolated, on threads, beside picshow-record's time for the
same file (the build's, beside WEB_DIR).

    bench/web/measure.py [WEB_DIR] [SECONDS] [LOADS]

WEB_DIR defaults to build/web (make web), SECONDS (of cycling) to 10,
LOADS (page loads timed) to 10."""

import gzip
import os
import statistics
import subprocess
import sys
import tempfile
import time

from selenium.webdriver.common.by import By

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'web'))
import page  # noqa: E402

TICKS = os.sysconf('SC_CLK_TCK')
RUNS = 3

FLOORS = {
    'raf.html': '<script>function f() { requestAnimationFrame(f); } f();</script>',
    'canvas.html': (
        '<canvas id="c" width="320" height="200" style="width:960px;height:720px;'
        'image-rendering:pixelated"></canvas><script>'
        'const c = document.getElementById("c").getContext("2d"); let n = 0;'
        'function f() { c.fillStyle = ++n & 1 ? "#000" : "#111"; c.fillRect(0, 0, 1, 1);'
        ' requestAnimationFrame(f); } f();</script>'),
    'full.html': (
        '<canvas id="c" width="320" height="200" style="width:960px;height:720px;'
        'image-rendering:pixelated"></canvas><script>'
        'const c = document.getElementById("c").getContext("2d");'
        'const images = [new ImageData(320, 200), new ImageData(320, 200)];'
        'for (let i = 0; i < 320 * 200 * 4; i++) {'
        ' images[0].data[i] = (i & 3) == 3 ? 255 : i & 255;'
        ' images[1].data[i] = (i & 3) == 3 ? 255 : (i * 7) & 255; }'
        'let n = 0; function f() { c.putImageData(images[++n & 1], 0, 0);'
        ' requestAnimationFrame(f); } f();</script>'),
    'timer.html': (
        '<canvas id="c" width="320" height="200" style="width:960px;height:720px;'
        'image-rendering:pixelated"></canvas><script>'
        'const c = document.getElementById("c").getContext("2d"); let n = 0, k = 0;'
        'const t0 = performance.now(); let pending = false;'
        'function draw() { pending = false; c.fillStyle = ++n & 1 ? "#000" : "#111";'
        ' c.fillRect(0, 0, 1, 1); }'
        'function tick() { if (!pending) { pending = true; requestAnimationFrame(draw); }'
        ' const next = t0 + ++k * 1000 / 70.086;'
        ' setTimeout(tick, Math.max(0, Math.ceil(next - performance.now()))); } tick();'
        '</script>'),
}


def gzipped(path):
    with open(path, 'rb') as f:
        return len(gzip.compress(f.read(), 9))


def processes():
    """pid -> (parent pid, command line, CPU ticks)."""
    out = {}
    for pid in os.listdir('/proc'):
        if not pid.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % pid) as f:
                stat = f.read()
            with open('/proc/%s/cmdline' % pid, 'rb') as f:
                cmdline = f.read().replace(b'\0', b' ').decode(errors='replace')
        except OSError:
            continue
        fields = stat[stat.rindex(')') + 2:].split()
        out[int(pid)] = (int(fields[1]), cmdline, int(fields[11]) + int(fields[12]))
    return out


def descendants(root, table):
    found, todo = [], [root]
    while todo:
        p = todo.pop()
        for pid, (ppid, _, _) in table.items():
            if ppid == p:
                found.append(pid)
                todo.append(pid)
    return found


def cpu_share(browser, seconds):
    """CPU over seconds as a share of one core: the renderer processes, and
    every process of the browser."""
    root = browser.driver.service.process.pid
    before = processes()
    pids = descendants(root, before)
    t0 = time.monotonic()
    time.sleep(seconds)
    after = processes()
    elapsed = time.monotonic() - t0
    renderer = whole = 0
    for pid in pids:
        if pid not in after:
            continue
        used = (after[pid][2] - before[pid][2]) / TICKS / elapsed
        whole += used
        if '--type=renderer' in before[pid][1]:
            renderer += used
    return renderer, whole


def download_seconds(browser, server, folder, kind):
    """Seconds from the click to the file, as the page measures them, and
    the file's size."""
    browser.open(server.url())
    button = browser.driver.find_element(By.ID, 'download-' + kind)
    browser.wait_for(button.is_displayed, 15, 'the download buttons')
    path = os.path.join(folder, 'sample.' + kind)
    if os.path.exists(path):
        os.remove(path)
    button.click()
    # One thread on a busy machine takes minutes.
    browser.wait_for(lambda: os.path.exists(path), 900, 'the download')
    ms = browser.wait_for(lambda: browser.driver.execute_script(
        "const m = performance.getEntriesByName('picshow-download-%s');"
        "return m.length ? m[0].duration : null;" % kind), 10, 'the measure')
    return ms / 1000, os.path.getsize(path)


def recorder_seconds(web_dir, folder, kind, one_processor=False):
    """picshow-record's time for the same file on the processors this
    process may run on (as many threads as the page's), or pinned to the
    first of them (one thread, as the page's export without isolation)."""
    record = os.path.join(web_dir, '..', 'picshow-record')
    out = os.path.join(folder, 'recorded.' + kind)
    pin = None
    if one_processor:
        first = min(os.sched_getaffinity(0))
        pin = lambda: os.sched_setaffinity(0, {first})  # noqa: E731
    t0 = time.monotonic()
    subprocess.run([record, '--loop', '--scale', '1', '--video', out,
                    os.path.join(web_dir, 'sample.pcx')], check=True, preexec_fn=pin)
    return time.monotonic() - t0, os.path.getsize(out)


def measure_downloads(web_dir, browser, servers, runs):
    for name, files in (('on one thread', ('picshow-export.js', 'picshow-export.wasm')),
                        ('on threads', ('picshow-export-threads.js',
                                        'picshow-export-threads.wasm',
                                        'picshow-export-threads.worker.js'))):
        part = sum(gzipped(os.path.join(web_dir, f)) for f in ('export_worker.js',) + files)
        print('the download\'s part %s gzipped: %.1f KB, fetched at a download only'
              % (name, part / 1000))
    with tempfile.TemporaryDirectory() as folder:
        browser.allow_downloads(folder)
        for kind, goal in (('webp', ' (goal: under 10 s)'), ('gif', '')):
            record_time, record_size = recorder_seconds(web_dir, folder, kind)
            for how, server in servers:
                page_times, size = [], 0
                for _ in range(runs):
                    seconds, size = download_seconds(browser, server, folder, kind)
                    page_times.append(seconds)
                print('the sample\'s %s loop %s: %d bytes in the page in %.1f to %.1f s over %d '
                      'downloads%s; picshow-record %d bytes in %.2f s'
                      % (kind, how, size, min(page_times), max(page_times), runs, goal,
                         record_size, record_time))


def main():
    web_dir = sys.argv[1] if len(sys.argv) > 1 else 'build/web'
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10
    loads = int(sys.argv[3]) if len(sys.argv) > 3 else 10

    size = gzipped(os.path.join(web_dir, 'picshow.wasm')) + \
        gzipped(os.path.join(web_dir, 'picshow.js'))
    print('wasm + script gzipped: %.1f KB (goal: under 100 KB); page.js %.1f KB more'
          % (size / 1000, gzipped(os.path.join(web_dir, 'page.js')) / 1000))

    with tempfile.TemporaryDirectory() as floors:
        for name, html in FLOORS.items():
            with open(os.path.join(floors, name), 'w') as f:
                f.write(html)
        server = page.Server(web_dir, floors)
        isolated = page.Server(web_dir, floors, isolated=True)
        browser = page.Browser()
        try:
            times = []
            for _ in range(loads):
                browser.open(server.url())
                times.append(browser.wait_for(lambda: browser.driver.execute_script(
                    "const m = performance.getEntriesByName('picshow-first-frame');"
                    "return m.length ? m[0].startTime : null;"), 10, 'the first frame'))
            if times:
                print('page load to the first frame: median %.0f ms, %.0f to %.0f ms over %d loads '
                      '(goal: under 200 ms)'
                      % (statistics.median(times), min(times), max(times), loads))

            for what, url in (('the show while the colours cycle', server.url()),
                              ('floor: animation frames only', server.url('fixtures/raf.html')),
                              ('floor: one canvas pixel a frame',
                               server.url('fixtures/canvas.html')),
                              ('floor: every canvas pixel a frame',
                               server.url('fixtures/full.html')),
                              ('floor: a timer at each retrace, one canvas pixel a frame',
                               server.url('fixtures/timer.html'))):
                renderer, whole = [], []
                for _ in range(RUNS):
                    browser.open(url)
                    time.sleep(2)  # the show's fade-in is over
                    r, w = cpu_share(browser, seconds)
                    renderer.append(r * 100)
                    whole.append(w * 100)
                print('CPU, %s: renderer %.1f%% to %.1f%% of a core, the whole browser '
                      '%.1f%% to %.1f%% (%d runs of %.0f s)'
                      % (what, min(renderer), max(renderer), min(whole), max(whole), RUNS,
                         seconds))
            print('(goal for the show: renderer under 5% of a core)')
            measure_downloads(web_dir, browser, (('on one thread', server),
                                                 ('on threads, isolated', isolated)), RUNS)
        finally:
            browser.close()
            server.close()
            isolated.close()


if __name__ == '__main__':
    main()
