#!/usr/bin/python3
"""The page beside its floor, for `make bench`, in Debian's headless
Chromium with the tests' flags: each measure alternates the two sides in
one run, ROUNDS rounds (at least 5), and prints the medians as

    bench: MEASURE: picshow V, floor V, ratio R  (N rounds, load L)

- the renderer's CPU while the colours cycle, against bench/web/floor.html
  (a 320x200 canvas whose palette is rotated and put with putImageData at
  every animation frame);
- the page load to the first frame, against the floor page's first frame;
- the longest stall of the page's thread (the longest gap between two
  animation frames) while a 12-megapixel photo is picked, checked, decoded
  and converted, against the floor page's longest gap over as long;
- "Download WebP" on the sample, served cross-origin isolated (the
  page's export on as many threads as navigator.hardwareConcurrency),
  against picshow-record's own export of the same file on the processors
  this script may run on, which are as many; and served without isolation
  (the export on one thread), against picshow-record pinned to one
  processor.

Run it under `taskset -c LIST` to keep both sides to the same processors:
Chromium and picshow-record both count the processors of their affinity.

    bench/web/side_by_side.py [WEB_DIR] [ROUNDS]"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from selenium.webdriver.common.by import By

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'web'))
sys.path.insert(0, HERE)
import page  # noqa: E402
from measure import cpu_share, download_seconds, recorder_seconds  # noqa: E402

CYCLE_SECONDS = 5


def line(measure, ours, floor, unit, rounds, digits=1):
    a, b = statistics.median(ours), statistics.median(floor)
    ratio = a / b if b > 0 else float('inf')
    print('bench: %s: picshow %.*f%s, floor %.*f%s, ratio %.2f  (%d rounds, load %.2f)'
          % (measure, digits, a, unit, digits, b, unit, ratio, rounds, os.getloadavg()[0]),
          flush=True)


def first_frame(browser, url, mark):
    browser.open(url)
    return browser.wait_for(lambda: browser.driver.execute_script(
        "const m = performance.getEntriesByName(arguments[0]);"
        "return m.length ? m[0].startTime : null;", mark), 20, 'the first frame')


def watch_gaps(browser):
    browser.driver.execute_script("""
        window.benchGap = 0;
        let last = performance.now();
        function f(t) {
          const now = performance.now();
          window.benchGap = Math.max(window.benchGap, now - last);
          last = now;
          requestAnimationFrame(f);
        }
        requestAnimationFrame(f);""")


def longest_gap_while_picking(browser, server, photo):
    browser.open(server.url())
    browser.wait_for(lambda: browser.driver.execute_script('return picshow.shownAt !== null;'),
                     20, 'the show')
    time.sleep(1.5)
    watch_gaps(browser)
    t0 = time.monotonic()
    browser.driver.find_element(By.ID, 'picture-file').send_keys(photo)
    time.sleep(0.2)
    browser.wait_for_pick(120)
    gap = browser.driver.execute_script('return window.benchGap;')
    return gap, time.monotonic() - t0


def longest_gap_of_floor(browser, server, seconds):
    browser.open(server.url('fixtures/floor.html'))
    time.sleep(1.5)
    watch_gaps(browser)
    time.sleep(seconds)
    return browser.driver.execute_script('return window.benchGap;')


def main():
    web_dir = sys.argv[1] if len(sys.argv) > 1 else 'build/web'
    rounds = max(5, int(sys.argv[2]) if len(sys.argv) > 2 else 5)
    if not os.path.exists(os.path.join(web_dir, 'picshow.wasm')):
        print('bench: the page: no %s/picshow.wasm (make web builds it)' % web_dir)
        return
    with tempfile.TemporaryDirectory() as fixtures:
        shutil.copy(os.path.join(HERE, 'floor.html'), fixtures)
        from PIL import Image
        photo = os.path.join(fixtures, 'photo.jpg')
        Image.linear_gradient('L').resize((4000, 3000)).convert('RGB').save(photo, quality=90)
        server = page.Server(web_dir, fixtures)
        isolated = page.Server(web_dir, fixtures, isolated=True)
        browser = page.Browser()
        try:
            ours, floor = [], []
            for _ in range(rounds):
                for url, out in ((server.url(), ours), (server.url('fixtures/floor.html'), floor)):
                    browser.open(url)
                    time.sleep(2)  # past the show's fade-in
                    out.append(cpu_share(browser, CYCLE_SECONDS)[0] * 100)
            line('renderer CPU while the colours cycle', ours, floor, '%', rounds)

            ours, floor = [], []
            for _ in range(2 * rounds):
                ours.append(first_frame(browser, server.url(), 'picshow-first-frame'))
                floor.append(first_frame(browser, server.url('fixtures/floor.html'),
                                         'floor-first-frame'))
            line('page load to the first frame', ours, floor, ' ms', 2 * rounds)

            ours, floor = [], []
            for _ in range(rounds):
                gap, seconds = longest_gap_while_picking(browser, server, photo)
                ours.append(gap)
                floor.append(longest_gap_of_floor(browser, server, seconds))
            line('longest stall of the page\'s thread, a 4000x3000 JPEG picked', ours, floor,
                 ' ms', rounds)

            with tempfile.TemporaryDirectory() as folder:
                browser.allow_downloads(folder)
                page_threads = browser.driver.execute_script(
                    'return navigator.hardwareConcurrency;')
                threads = '%d threads' % page_threads
                if page_threads != len(os.sched_getaffinity(0)):
                    threads = 'the page %d threads, picshow-record %d' % (
                        page_threads, len(os.sched_getaffinity(0)))
                for how, served, one in (('isolated, ' + threads, isolated, False),
                                         ('not isolated, one thread', server, True)):
                    ours, floor = [], []
                    for _ in range(rounds):
                        ours.append(download_seconds(browser, served, folder, 'webp')[0])
                        floor.append(recorder_seconds(web_dir, folder, 'webp', one)[0])
                    line('"Download WebP" of the sample, %s, against picshow-record' % how,
                         ours, floor, ' s', rounds, digits=2)
        finally:
            browser.close()
            server.close()
            isolated.close()


if __name__ == '__main__':
    main()
