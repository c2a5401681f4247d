"""build/web in headless Chromium: the picture under the gradient through
toDataURL(), the pace of the cycling, keys, taps and clicks, breaks, load
failures, the page's words and layout, full screen, and a picture picked
in input#picture-file. No test leaves an error in the console.

Run as: web_test.py WEB_DIR [unittest arguments, e.g. a class name]."""

import math
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import page

WEB_DIR = None
INDICES = page.test_indices()
GREY = bytes(i // 4 for i in range(768))


def by_frame(events):
    """Retrace events in runs, one an animation frame in which the program
    ran, as the page numbers them."""
    frames = []
    for e in events:
        if frames and e['frame'] == frames[-1][-1]['frame']:
            frames[-1].append(e)
        else:
            frames.append([e])
    return frames


class PageTest(unittest.TestCase):
    """A server with the test's pictures and one browser for the class."""

    @classmethod
    def setUpClass(cls):
        if not os.path.exists(os.path.join(WEB_DIR, 'picshow.wasm')):
            raise RuntimeError(WEB_DIR + " has no picshow.wasm: make web builds it")
        cls.fixtures = tempfile.TemporaryDirectory(prefix='picshow-web-')
        cls.write('test.pcx', page.encode_pcx(INDICES, GREY))
        cls.server = page.Server(WEB_DIR, cls.fixtures.name)
        cls.browser = page.Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.close()
        cls.fixtures.cleanup()

    def setUp(self):
        # A failed request that the test makes on purpose: the browser notes
        # it in the console, whatever the page does.
        self.missing_urls = []
        self.browser.console_errors()

    def tearDown(self):
        self.assertEqual(self.browser.console_errors(self.missing_urls), [],
                         'errors in the console')

    @classmethod
    def write(cls, name, data):
        path = os.path.join(cls.fixtures.name, name)
        with open(path, 'wb') as f:
            f.write(data)
        return path

    def open_picture(self, name):
        self.browser.open(self.server.url('?picture=fixtures/' + name))

    def wait_for_cycling(self, indices=INDICES):
        """Once the fade-in is over: (page time, rotation, RGBA)."""
        def cycling():
            t, rgba = self.browser.shot()
            n = page.find_rotation(rgba, indices)
            return (t, n, rgba) if n is not None else None
        return self.browser.wait_for(cycling, 15, 'the picture under the gradient')

    def actions(self):
        return ActionChains(self.browser.driver)

    def assert_still_running(self, seconds):
        time.sleep(seconds)
        self.assertIsNone(self.browser.exit_code())

    def screen(self):
        return self.browser.driver.find_element(By.ID, 'screen')

    def reference(self, picture):
        """The pics.d that the converter's core makes on the host of the same
        pixels as the page's decoder gets from the file."""
        rgba = self.write('photo.rgba', picture.convert('RGBA').tobytes())
        pcx = os.path.join(self.fixtures.name, 'reference.pcx')
        subprocess.run([os.environ['PICSHOW_CONVERT_REFERENCE'], str(picture.width),
                        str(picture.height), rgba, pcx], check=True)
        return pcx

    def end_with(self, send):
        """Calls send while the colours cycle; checks the fade-out in the
        DAC of every retrace, in the program's time, then the black screen
        and exit code 0."""
        self.open_picture('test.pcx')
        self.wait_for_cycling()
        self.browser.record_retraces()
        send()
        self.assertEqual(self.browser.wait_for_exit(), 0)
        retraces = self.browser.retraces()
        levels = [r['level'] for r in retraces]
        self.assertEqual(levels, sorted(levels, reverse=True), 'it only darkens')
        self.assertEqual(levels[-1], 0, 'black at the end')
        fading = [r['programMs'] for r in retraces if 0 < r['level'] < levels[0]]
        black = next(r['programMs'] for r in retraces if r['level'] == 0)
        self.assertGreater(len(set(levels)), 30, 'the fade-out goes by steps')
        # The fade takes 0.9 s of the PC's time, whatever frames the browser
        # drew of it.
        self.assertAlmostEqual((black - fading[0]) / 1000, 0.9, delta=0.05)
        _, rgba = self.browser.shot()
        self.assertEqual(page.brightness(rgba), 0, 'black on the canvas')

    def full_screen_element(self):
        return self.browser.driver.execute_script(
            'const e = document.fullscreenElement; return e === null ? null : e.id;')

    def check_full_screen(self):
        """The monitor covers the viewport, and the picture on it is 4:3, as
        large as fits, centred, black around, and shows exactly the test
        picture under the rotated gradient, as the screenshot sees it."""
        self.browser.wait_for(lambda: self.full_screen_element() == 'monitor', 5, 'full screen')
        # The screen takes its full-screen size in the next layout.
        time.sleep(0.2)
        box = self.browser.driver.execute_script("""
            const m = document.getElementById('monitor').getBoundingClientRect();
            const c = document.getElementById('screen').getBoundingClientRect();
            return [innerWidth, innerHeight, [m.left, m.top, m.width, m.height],
                    [c.left, c.top, c.width, c.height]];""")
        width, height, room, (left, top, w, h) = box
        self.assertEqual(room, [0, 0, width, height], box)
        self.assertAlmostEqual(w / h, 4 / 3, delta=0.01)
        self.assertTrue(abs(w - width) < 1 or abs(h - height) < 1, box)
        self.assertAlmostEqual(left, (width - w) / 2, delta=0.5)
        self.assertAlmostEqual(top, (height - h) / 2, delta=0.5)

        def exact():
            shot = self.browser.screenshot()
            self.assertEqual(shot.size, (width, height))
            # The middle of each of the picture's pixels, each a sharp block
            # of more than one pixel of the screenshot.
            rgba = bytearray()
            for y in range(page.HEIGHT):
                sy = int(top + (y + 0.5) * h / page.HEIGHT)
                for x in range(page.WIDTH):
                    r, g, b = shot.getpixel((int(left + (x + 0.5) * w / page.WIDTH), sy))
                    rgba += bytes((r, g, b, 255))
            if page.find_rotation(rgba, INDICES) is None:
                return None
            # Black around the picture.
            around = [(x, y) for x in range(0, int(left) - 1, 7) for y in range(0, height, 7)]
            around += [(x, y) for x in range(0, width, 7) for y in range(0, int(top) - 1, 7)]
            return all(shot.getpixel(p) == (0, 0, 0) for p in around) or None
        self.browser.wait_for(exact, 10, 'the picture exact under the gradient, black around')


class Show(PageTest):
    def test_picture_is_exact_under_the_rotated_gradient(self):
        self.open_picture('test.pcx')
        _, n, _ = self.wait_for_cycling()
        # And it goes on cycling: a later shot shows another rotation.
        time.sleep(0.2)
        _, later, _ = self.wait_for_cycling()
        self.assertNotEqual(n, later)

    def test_one_rotation_a_retrace_at_70_retraces_a_second_of_page_time(self):
        # In the program's time, which the page reports beside the canvas
        # and at each retrace: a busy browser draws fewer frames, but the
        # program still runs every retrace, and the time it lets slip after
        # a long gap (see the next test) is counted apart.
        self.open_picture('test.pcx')
        self.wait_for_cycling()
        self.browser.record_retraces()
        at1, rgba1 = self.browser.shown()
        time.sleep(2)
        at2, rgba2 = self.browser.shown()
        n1, n2 = page.find_rotation(rgba1, INDICES), page.find_rotation(rgba2, INDICES)
        retraces = round((at2 - at1) / 1000 * page.RETRACE_HZ)
        self.assertGreater(retraces, 0)
        self.assertEqual((n2 - n1) % 255, retraces % 255, 'one rotation a retrace')
        # The program's time plus the time let slip follows the page's
        # time: at the last retrace that each animation frame runs, the
        # program is about a retrace behind the page at most (the wait for
        # the retrace's end may fall in the next frame), never ahead, busy
        # browser or not; a clock 3% slow would drift 60 ms off in 2 s.
        events = self.browser.retraces()
        last_of_frame = [frame[-1] for frame in by_frame(events)]
        behind = [e['pageMs'] - e['programMs'] - e['slippedMs'] for e in last_of_frame]
        self.assertGreater(len(events), 100)
        self.assertLess(max(behind) - min(behind), 2 * 1000 / page.RETRACE_HZ, behind)
        # And every retrace is there, one 449 lines after the other.
        steps = [b['programMs'] - a['programMs'] for a, b in zip(events, events[1:])]
        self.assertTrue(all(abs(d - 1000 / page.RETRACE_HZ) < 0.01 for d in steps), steps)

    def test_after_a_stall_catches_up_a_quarter_second_and_lets_the_rest_slip(self):
        # The page's thread blocked for 1.5 s gets no animation frames: the
        # program then runs the retraces of 250 ms exactly, in the first
        # frame after, and the PC's clock slips by the rest of the gap.
        # Running every missed retrace, or none of them, is 87 or 17
        # retraces off.
        stall_ms = 1500
        self.open_picture('test.pcx')
        self.wait_for_cycling()
        self.browser.record_retraces()
        self.browser.driver.execute_script("""
            requestAnimationFrame(() => {
              window.testStallAt = performance.now();
              const end = window.testStallAt + arguments[0];
              while (performance.now() < end) {}
            });""", stall_ms)
        time.sleep(2.5)
        stall_at = self.browser.driver.execute_script('return window.testStallAt;')
        events = self.browser.retraces()
        before = [e for e in events if e['pageMs'] <= stall_at]
        after = [e for e in events if e['pageMs'] >= stall_at + stall_ms]
        self.assertTrue(before and after)
        first_frame = by_frame(after)[0]
        caught_up = first_frame[-1]['programMs'] - before[-1]['programMs']
        # At least 250 ms; more only by the time that passed while it ran.
        running = first_frame[-1]['pageMs'] - first_frame[0]['pageMs']
        self.assertGreaterEqual(caught_up, 250, events)
        self.assertLess(caught_up, 250 + 2 * 1000 / page.RETRACE_HZ + running, events)
        slipped = first_frame[-1]['slippedMs'] - before[-1]['slippedMs']
        self.assertGreater(slipped, stall_ms - 250 - 1000 / page.RETRACE_HZ, events)

    def test_bundled_sample_without_a_picture_parameter(self):
        self.browser.open(self.server.url())
        with open(os.path.join(WEB_DIR, 'sample.pcx'), 'rb') as f:
            sample = page.decode_pcx(f.read())
        self.wait_for_cycling(sample)


class Typing(PageTest):
    def test_a_key_or_a_click_ends_the_show_with_a_fade_out(self):
        cases = [
            ('letter', lambda a: a.send_keys('a')),
            ('Enter', lambda a: a.send_keys(Keys.ENTER)),
            ('F1', lambda a: a.send_keys(Keys.F1)),
            ('Up', lambda a: a.send_keys(Keys.ARROW_UP)),
            ('Ctrl+A', lambda a: a.key_down(Keys.CONTROL).send_keys('a').key_up(Keys.CONTROL)),
            ('a click on the screen', lambda a: a.click(self.screen())),
        ]
        for name, send in cases:
            with self.subTest(name):
                self.end_with(lambda: send(self.actions()).perform())

    def test_modifiers_alone_give_nothing(self):
        self.open_picture('test.pcx')
        self.wait_for_cycling()
        for key in (Keys.SHIFT, Keys.CONTROL, Keys.ALT, Keys.META):
            self.actions().key_down(key).key_up(key).perform()
        self.assert_still_running(0.5)
        self.wait_for_cycling()
        self.actions().send_keys(' ').perform()
        self.assertEqual(self.browser.wait_for_exit(), 0)

    def test_run_again_starts_a_new_show(self):
        self.open_picture('test.pcx')
        self.wait_for_cycling()
        button = self.browser.driver.find_element(By.ID, 'run-again')
        self.assertFalse(button.is_displayed())
        self.actions().send_keys('x').perform()
        self.assertEqual(self.browser.wait_for_exit(), 0)
        self.assertEqual(self.browser.end_words(), 'The show has ended. Run again starts it '
                         'anew; or choose a picture of your own.')
        self.assertTrue(button.is_displayed())
        self.assertEqual(button.accessible_name, 'Run again')
        button.click()
        self.assertIsNone(self.browser.exit_code())
        self.wait_for_cycling()
        self.actions().send_keys(Keys.ESCAPE).perform()
        self.assertEqual(self.browser.wait_for_exit(), 0)


class Breaks(PageTest):
    def test_break_ends_with_255_and_keeps_the_frame(self):
        cases = [
            ('Ctrl-C', lambda a: a.key_down(Keys.CONTROL).send_keys('c').key_up(Keys.CONTROL)),
            ('Ctrl-Break', lambda a: a.key_down(Keys.CONTROL).send_keys(Keys.PAUSE)
             .key_up(Keys.CONTROL)),
        ]
        for name, send in cases:
            with self.subTest(name):
                self.open_picture('test.pcx')
                self.wait_for_cycling()
                send(self.actions()).perform()
                self.assertEqual(self.browser.wait_for_exit(), 255)
                self.assertTrue(self.browser.end_words().startswith(
                    'The show was stopped by Ctrl-C or Ctrl-Break. Run again'))
                # No fade-out: the monitor keeps the picture as the last
                # rotation left it, and it stands still.
                _, rgba = self.browser.shot()
                n = page.find_rotation(rgba, INDICES)
                self.assertIsNotNone(n)
                time.sleep(0.3)
                _, later = self.browser.shot()
                self.assertEqual(later, rgba)


def recorded_line(path):
    """The line that the program writes for this picture on the host's
    simulated PC (build/picshow-record), up to the place of a run-time
    error, which differs between the host and the WebAssembly."""
    run = subprocess.run([os.environ['PICSHOW_RECORD'], path], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, check=False)
    line = run.stdout.decode('latin-1').splitlines()[0]
    return line.split(' at ')[0]


class LoadFailures(PageTest):
    def test_the_line_and_the_exit_code(self):
        self.write('short.pcx', page.encode_pcx(INDICES, GREY)[:50])
        self.write('zeros.pcx', bytes(1000))
        cases = [('missing.pcx', 1), ('zeros.pcx', 2), ('short.pcx', 100)]
        self.missing_urls.append(self.server.url('fixtures/missing.pcx'))
        for name, code in cases:
            with self.subTest(name):
                line = recorded_line(os.path.join(self.fixtures.name, name))
                self.open_picture(name)
                self.assertEqual(self.browser.wait_for_exit(), code)
                self.assertTrue(self.browser.end_words().startswith(
                    'The picture could not be shown. Run again'))
                lines = self.browser.terminal().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith(line), lines)
                _, rgba = self.browser.shot()
                self.assertEqual(page.brightness(rgba), 0, 'the screen was never touched')


class Layout(PageTest):
    def test_canvas_is_4_to_3_as_large_as_the_window_allows(self):
        driver = self.browser.driver
        for width, height in ((1024, 768), (700, 900), (1600, 500)):
            with self.subTest('%dx%d' % (width, height)):
                driver.set_window_size(width, height)
                self.open_picture('test.pcx')
                self.wait_for_cycling()
                box = driver.execute_script("""
                    const c = document.getElementById('screen');
                    const r = c.getBoundingClientRect();
                    const m = document.getElementById('monitor').getBoundingClientRect();
                    return [c.width, c.height, r.width, r.height, m.width, m.height,
                            getComputedStyle(c).imageRendering];""")
                w, h, css_w, css_h, room_w, room_h, rendering = box
                self.assertEqual((w, h), (320, 200))
                self.assertEqual(rendering, 'pixelated')
                self.assertAlmostEqual(css_w / css_h, 4 / 3, delta=0.01)
                # It touches the room's edges on one side and stays inside.
                self.assertLessEqual(css_w, room_w + 0.5)
                self.assertLessEqual(css_h, room_h + 0.5)
                self.assertTrue(abs(css_w - room_w) < 1 or abs(css_h - room_h) < 1, box)


class Words(PageTest):
    def test_the_page_says_what_it_is_and_how_to_use_it(self):
        self.open_picture('test.pcx')
        driver = self.browser.driver
        self.assertEqual(driver.title, 'picshow')
        self.assertEqual(driver.find_element(By.TAG_NAME, 'h1').text, 'picshow')
        self.assertIn('256-colour picture whose colours cycle',
                      driver.find_element(By.ID, 'about').text)
        how = driver.find_element(By.ID, 'how').text
        for words in ('Any key, or a tap on the picture, ends the show',
                      'Run again starts it anew', 'choose or drop a picture of your own'):
            self.assertIn(words, how)
        noscript = driver.find_element(By.TAG_NAME, 'noscript').get_attribute('textContent')
        self.assertIn('JavaScript', noscript)

    def test_the_screen_and_the_controls_have_names(self):
        self.open_picture('test.pcx')
        self.wait_for_cycling()
        driver = self.browser.driver
        names = {'screen': 'The show: the picture with its colours cycling. '
                           'A key or a tap ends it.',
                 'picture-file': 'A picture of your own',
                 'full-screen': 'Full screen',
                 'terminal': "The PC's text screen"}
        for element, name in names.items():
            with self.subTest(element):
                self.assertEqual(driver.find_element(By.ID, element).accessible_name, name)


class FullScreen(PageTest):
    def test_the_button_goes_full_screen_and_escape_leaves_the_show_running(self):
        self.open_picture('test.pcx')
        self.wait_for_cycling()
        self.browser.driver.find_element(By.ID, 'full-screen').click()
        self.check_full_screen()
        # Escape is the browser's, to leave full screen; the program never
        # sees it.
        self.actions().send_keys(Keys.ESCAPE).perform()
        self.assert_still_running(0.5)
        self.browser.driver.execute_script('document.exitFullscreen();')
        self.browser.wait_for(lambda: self.full_screen_element() is None, 5, 'the page again')
        self.actions().send_keys(Keys.ESCAPE).perform()
        self.assert_still_running(0.2)
        self.wait_for_cycling()
        # Out of full screen, and a moment later, Escape is a key again.
        time.sleep(0.5)
        self.actions().send_keys(Keys.ESCAPE).perform()
        self.assertEqual(self.browser.wait_for_exit(), 0)

    def test_the_end_of_the_show_leaves_full_screen(self):
        # Full screen would hold the black screen of the end, with no
        # controls on it.
        self.open_picture('test.pcx')
        self.wait_for_cycling()
        self.browser.driver.find_element(By.ID, 'full-screen').click()
        self.check_full_screen()
        self.actions().send_keys('x').perform()
        self.assertEqual(self.browser.wait_for_exit(), 0)
        self.browser.wait_for(lambda: self.full_screen_element() is None, 5, 'the page again')
        self.assertTrue(self.browser.driver.find_element(By.ID, 'run-again').is_displayed())

    def test_a_double_click_goes_full_screen_and_back(self):
        self.open_picture('test.pcx')
        self.wait_for_cycling()
        self.actions().double_click(self.screen()).perform()
        self.check_full_screen()
        self.assert_still_running(0.5)
        self.actions().double_click(self.screen()).perform()
        self.browser.wait_for(lambda: self.full_screen_element() is None, 5, 'the page again')
        self.assert_still_running(0.5)
        self.actions().click(self.screen()).perform()
        self.assertEqual(self.browser.wait_for_exit(), 0)


class Phone(PageTest):
    """A touch screen of a phone's size."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.browser.emulate_phone(390, 844)

    def test_the_screen_fills_the_width_and_the_words_follow(self):
        self.open_picture('test.pcx')
        self.wait_for_cycling()
        box = self.browser.driver.execute_script("""
            const c = document.getElementById('screen').getBoundingClientRect();
            const w = document.getElementById('how').getBoundingClientRect();
            return [innerWidth, c.width, c.height, c.bottom, w.top, w.bottom];""")
        width, w, h, bottom, words_top, words_bottom = box
        self.assertEqual(width, 390)
        self.assertAlmostEqual(w, 390, delta=0.5)
        self.assertAlmostEqual(w / h, 4 / 3, delta=0.01)
        self.assertGreaterEqual(words_top, bottom, box)
        self.assertLess(words_bottom, 844, box)

    def test_a_tap_ends_the_show_with_a_fade_out(self):
        self.end_with(lambda: self.browser.taps(self.screen()))

    def test_a_double_tap_goes_full_screen(self):
        self.open_picture('test.pcx')
        self.wait_for_cycling()
        self.browser.taps(self.screen(), 2)
        self.check_full_screen()
        self.assert_still_running(0.5)
        self.browser.taps(self.screen())
        self.assertEqual(self.browser.wait_for_exit(), 0)


    def test_the_words_below_leave_the_screen_its_room(self):
        # The screen as large as with the bar of 7em (98 px) below it, and
        # what the bar says fits in it.
        driver = self.browser.driver
        for width, height in ((1280, 900), (800, 600)):
            with self.subTest('%dx%d' % (width, height)):
                driver.set_window_size(width, height)
                self.open_picture('test.pcx')
                self.wait_for_cycling()
                box = driver.execute_script("""
                    const c = document.getElementById('screen').getBoundingClientRect();
                    const bar = document.getElementById('bar');
                    return [innerWidth, innerHeight, c.width, bar.scrollHeight,
                            bar.clientHeight];""")
                room_w, room_h, css_w, words_h, bar_h = box
                self.assertGreaterEqual(css_w + 0.5, min(room_w, (room_h - 98) * 4 / 3), box)
                self.assertLessEqual(words_h, bar_h, box)


class Downloads(PageTest):
    """The animation to download, against picshow-record's of the same
    picture."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.isolated = page.Server(WEB_DIR, cls.fixtures.name, isolated=True)
        cls.downloads = tempfile.TemporaryDirectory(prefix='picshow-downloads-')
        cls.browser.allow_downloads(cls.downloads.name)

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.isolated.close()
        cls.downloads.cleanup()

    def threads_said(self, isolated):
        """How the note names the threads of the export."""
        if not isolated:
            return 'on one thread'
        n = min(self.browser.driver.execute_script('return navigator.hardwareConcurrency;'), 16)
        return 'on %d threads' % n

    def button(self, kind):
        return self.browser.driver.find_element(By.ID, 'download-' + kind)

    def wait_for_buttons(self):
        self.browser.wait_for(lambda: self.button('webp').is_displayed(), 15,
                              'the download buttons')

    def download(self, kind, name, isolated=False):
        """Clicks the button and waits for the file; checks that the show
        goes on cycling on the page, and the progress shows, while the
        animation is encoded, and that the note names the threads that an
        isolated page has and another has not."""
        path = os.path.join(self.downloads.name, name)
        if os.path.exists(path):
            os.remove(path)
        self.browser.record_retraces()
        self.button(kind).click()
        progress = self.browser.driver.find_element(By.ID, 'progress')
        seen = False
        note = self.browser.driver.find_element(By.ID, 'note')
        while not os.path.exists(path):
            # An export that fails says so and gives no file at all.
            self.assertNotIn(': no animation', note.text)
            if progress.is_displayed() and not seen:
                self.wait_for_cycling(self.shown)
                seen = True
            time.sleep(0.05)
        if kind == 'webp':
            # WebP takes seconds, whatever the machine: the program runs on
            # the page meanwhile, frame after frame.
            self.assertGreater(len(by_frame(self.browser.retraces())), 1,
                               'the colours cycle while the WebP is encoded')
        self.browser.wait_for(lambda: not progress.is_displayed(), 10, 'the end of the encoding')
        note = note.text
        # The size as people read it, in kB or MB with one decimal, not in
        # bytes.
        size = re.match(re.escape(name) + r': (\d+\.\d) (kB|MB), made in ', note)
        self.assertIsNotNone(size, note)
        bytes_ = os.path.getsize(path)
        self.assertEqual(size.group(2), 'MB' if bytes_ >= 1e6 else 'kB', note)
        unit = 1e6 if bytes_ >= 1e6 else 1e3
        self.assertAlmostEqual(float(size.group(1)), bytes_ / unit, delta=0.051)
        self.assertTrue(note.endswith(self.threads_said(isolated)), note)
        with open(path, 'rb') as f:
            return path, f.read()

    def recorded(self, picture, kind):
        """picshow-record --loop --scale 1 --video FILE on the picture."""
        path = os.path.join(self.fixtures.name, 'recorded.' + kind)
        subprocess.run([os.environ['PICSHOW_RECORD'], '--loop', '--scale', '1', '--video', path,
                        picture], check=True, stdout=subprocess.DEVNULL)
        with open(path, 'rb') as f:
            return path, f.read()

    def assert_same_animation(self, kind, downloaded, recorded, frames):
        mine, loop = page.animation_frames(downloaded[0])
        theirs, their_loop = page.animation_frames(recorded[0])
        self.assertEqual(len(mine), frames)
        self.assertEqual(len(theirs), frames)
        self.assertEqual(loop, 0, 'repeats forever')
        self.assertEqual(their_loop, 0)
        for i, (a, b) in enumerate(zip(mine, theirs)):
            self.assertEqual(a[1], b[1], 'duration of frame %d' % i)
            self.assertTrue(a[0] == b[0], 'frame %d differs' % i)
        self.assertNotEqual(mine[0][0], mine[1][0], 'the colours move')
        self.assertEqual(len(downloaded[1]), len(recorded[1]))
        self.assertTrue(downloaded[1] == recorded[1], 'the same bytes')

    def test_both_downloads_are_the_recorders_animation(self):
        # On the worker's one thread, and on threads where the page is
        # cross-origin isolated.
        self.shown = INDICES
        picture = os.path.join(self.fixtures.name, 'test.pcx')
        for server, isolated in ((self.server, False), (self.isolated, True)):
            self.browser.open(server.url('?picture=fixtures/test.pcx'))
            self.assertEqual(self.browser.driver.execute_script('return crossOriginIsolated;'),
                             isolated)
            self.wait_for_cycling()
            self.wait_for_buttons()
            for kind, name in (('webp', 'Download WebP'), ('gif', 'Download GIF')):
                self.assertEqual(self.button(kind).accessible_name, name)
            # One turn at 70.086 frames a second; the GIF's at 2 cs a frame.
            for kind, frames in (('webp', 255), ('gif', 182)):
                with self.subTest(kind, isolated=isolated):
                    downloaded = self.download(kind, 'test.' + kind, isolated)
                    self.assert_same_animation(kind, downloaded, self.recorded(picture, kind),
                                               frames)
            self.actions().send_keys('x').perform()
            self.assertEqual(self.browser.wait_for_exit(), 0)

    def test_the_last_of_five_picks_is_shown_and_downloaded(self):
        # The first a large picture, slow to decode; each pick ends the one
        # before it, so that whatever their order of finishing, only the
        # last is shown, and the download holds what is on the screen.
        from PIL import Image
        big = Image.linear_gradient('L').resize((6000, 4500)).convert('RGB')
        paths = [os.path.join(self.fixtures.name, 'big.png')]
        big.save(paths[0], compress_level=1)
        for i, (w, h) in enumerate(((200, 150), (300, 200))):
            paths.append(os.path.join(self.fixtures.name, 'pick%d.png' % i))
            OwnPicture.photo(w, h).save(paths[-1])
        paths.append(self.write('pick.pcx', page.encode_pcx(INDICES[::-1], GREY)))
        last = OwnPicture.photo(400, 300)
        paths.append(os.path.join(self.fixtures.name, 'last.png'))
        last.save(paths[-1])
        with open(self.reference(last), 'rb') as f:
            self.shown = page.decode_pcx(f.read())
        self.browser.open(self.server.url('?picture=fixtures/test.pcx'))
        self.wait_for_cycling(INDICES)
        picker = self.browser.driver.find_element(By.ID, 'picture-file')
        for path in paths:
            picker.send_keys(path)
        self.browser.wait_for_pick()
        self.wait_for_cycling(self.shown)
        self.wait_for_buttons()
        downloaded = self.download('gif', 'last.gif')
        self.assert_same_animation('gif', downloaded, self.recorded(paths[-1], 'gif'), 182)
        self.wait_for_cycling(self.shown)

    def test_no_buttons_without_a_show(self):
        self.write('zeros.pcx', bytes(1000))
        self.open_picture('zeros.pcx')
        self.assertEqual(self.browser.wait_for_exit(), 2)
        self.assertFalse(self.button('webp').is_displayed())
        self.assertFalse(self.button('gif').is_displayed())

    def test_a_picked_photo_downloads_as_the_recorder_makes_it(self):
        picture = OwnPicture.photo(400, 300)
        path = os.path.join(self.fixtures.name, 'holiday.png')
        picture.save(path)
        reference = self.reference(picture)
        with open(reference, 'rb') as f:
            self.shown = page.decode_pcx(f.read())
        self.browser.open(self.isolated.url('?picture=fixtures/test.pcx'))
        self.wait_for_cycling(INDICES)
        self.browser.driver.find_element(By.ID, 'picture-file').send_keys(path)
        self.wait_for_cycling(self.shown)
        self.wait_for_buttons()
        downloaded = self.download('webp', 'holiday.webp', isolated=True)
        # picshow-record converts the photo itself, with its own decoder.
        self.assert_same_animation('webp', downloaded, self.recorded(path, 'webp'), 255)


class OwnPicture(PageTest):
    """A local file, picked in input#picture-file or dropped on the page."""

    @staticmethod
    def photo(width, height):
        """Smooth colours with some grain, like a photo."""
        from PIL import Image
        picture = Image.new('RGB', (width, height))
        picture.putdata([
            (int(127 + 120 * math.sin(x / 23 + y / 41)),
             int(127 + 120 * math.sin(y / 17) * math.cos(x / 31)),
             (x * 7 + y * 13) % 256) for y in range(height) for x in range(width)])
        return picture

    def reference_indices(self, picture):
        with open(self.reference(picture), 'rb') as f:
            return page.decode_pcx(f.read())

    def pick(self, path):
        self.browser.driver.find_element(By.ID, 'picture-file').send_keys(path)

    def drop(self, name):
        self.browser.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            fetch('fixtures/' + arguments[0]).then((r) => r.blob()).then((blob) => {
              const files = new DataTransfer();
              files.items.add(new File([blob], arguments[0]));
              document.getElementById('screen').dispatchEvent(new DragEvent(
                  'drop', { dataTransfer: files, bubbles: true, cancelable: true }));
              done();
            });""", name)

    def start_with_test_picture(self):
        self.open_picture('test.pcx')
        self.wait_for_cycling()

    def test_png_picked_goes_through_the_converter(self):
        # A 2:1 PNG, with bands above and below; and a TGA, which has no
        # signature: the host programs take a file named *.tga as one, and
        # so does the page.
        self.start_with_test_picture()
        for name, width, height in (('photo.png', 480, 240), ('photo.TGA', 200, 150)):
            with self.subTest(name):
                picture = self.photo(width, height)
                path = os.path.join(self.fixtures.name, name)
                picture.save(path, name.rsplit('.', 1)[1].upper())
                expected = self.reference_indices(picture)
                self.pick(path)
                self.wait_for_cycling(expected)
                self.assertIsNone(self.browser.exit_code(), 'a new run, not the old one')
                note = self.browser.driver.find_element(By.ID, 'note').text
                self.assertEqual(note, '%s: %dx%d converted' % (name, width, height))

    def test_pcx_dropped_goes_in_unchanged(self):
        self.write('dropped.pcx', page.encode_pcx(INDICES[::-1], GREY))
        self.start_with_test_picture()
        self.drop('dropped.pcx')
        self.wait_for_cycling(INDICES[::-1])

    def test_file_of_no_format_goes_in_unchanged(self):
        path = self.write('notes.txt', b'not a picture\n' * 100)
        self.start_with_test_picture()
        self.pick(path)
        self.assertEqual(self.browser.wait_for_exit(), 2)
        self.assertEqual(self.browser.driver.find_element(By.ID, 'note').text,
                         'notes.txt: not a picture that picshow converts, so it is given '
                         'to the show as it is.')
        self.assertEqual(self.browser.terminal().splitlines()[0], recorded_line(path))

    def test_a_large_photo_is_shrunk_while_decoded_and_keeps_its_shape(self):
        # 3000x1500, over the 4 megapixels that a decoder holds, turned a
        # quarter by its EXIF orientation (6): upright it is twice as tall
        # as wide, so it stands on the 4:3 screen with bands left and right,
        # whatever size the decoder shrinks it to.
        from PIL import Image
        photo = self.photo(300, 150).resize((3000, 1500))
        exif = Image.Exif()
        exif[0x0112] = 6
        path = os.path.join(self.fixtures.name, 'tall.jpg')
        photo.save(path, exif=exif, quality=90)
        self.start_with_test_picture()
        self.pick(path)
        self.browser.wait_for_pick()
        self.assertEqual(self.browser.driver.find_element(By.ID, 'note').text,
                         'tall.jpg: 1500x3000 converted')

        def standing():
            _, rgba = self.browser.shot()
            black = [all(rgba[4 * (y * page.WIDTH + x):4 * (y * page.WIDTH + x) + 3] == b'\0\0\0'
                         for y in range(0, page.HEIGHT, 4)) for x in range(page.WIDTH)]
            # A 1:2 picture on the 4:3 screen, whose 200 rows are as tall
            # as 240 columns are wide: 120 columns.
            if all(black):
                return None
            inside = black.index(False), page.WIDTH - black[::-1].index(False)
            return inside if 115 < inside[1] - inside[0] < 125 else None
        left, right = self.browser.wait_for(standing, 15, 'the picture standing')
        self.assertAlmostEqual(left + right, page.WIDTH, delta=2)

    def test_a_picture_that_its_decoder_refuses_gets_the_hosts_line(self):
        # Whole headers over data cut short or spoilt: the decoder itself
        # refuses each, in the page's worker as in picshow-record's child,
        # and the page's note is picshow-record's line for the same file.
        import io
        encoded = {}
        for ext, kind in (('png', 'PNG'), ('jpg', 'JPEG'), ('webp', 'WEBP')):
            out = io.BytesIO()
            self.photo(64, 48).save(out, kind)
            encoded[ext] = out.getvalue()
        cases = [('cut.' + ext, data[:len(data) // 2]) for ext, data in encoded.items()]
        # Cut inside the header, before the size: IHDR, the JPEG's tables,
        # the WebP's first chunk.
        cases += [('short.png', encoded['png'][:20]), ('short.jpg', encoded['jpg'][:100]),
                  ('short.webp', encoded['webp'][:20])]
        # Zeros for its compressed data: inflate refuses them.
        cases.append(('spoilt.png', encoded['png'][:64] + bytes(len(encoded['png']) - 64)))
        self.start_with_test_picture()
        for name, data in cases:
            with self.subTest(name):
                path = self.write(name, data)
                host = subprocess.run([os.environ['PICSHOW_RECORD'], path],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                      check=False)
                self.assertEqual(host.returncode, 65)
                reason = host.stderr.decode().split(path + ': ', 1)[1].splitlines()[0]
                self.pick(path)
                self.browser.wait_for_pick()
                self.assertEqual(self.browser.driver.find_element(By.ID, 'note').text,
                                 name + ': ' + reason)
        self.assertIsNone(self.browser.exit_code(), 'the old show goes on')

    def test_each_hostile_picture_gets_what_picshow_record_gives_it(self):
        # Every hostile picture of the fixture writer (picshow-hostile): one
        # that picshow-record refuses (65) is refused on the page with its
        # line; one that it shows, the page shows as its frame; and one of
        # no format that it converts goes to the show as it is on both,
        # whose program ends with the same code and line.
        program = os.environ.get('PICSHOW_HOSTILE')
        if not program:
            self.skipTest('no PICSHOW_HOSTILE: the fixture writer needs zlib (the tests group)')
        where = os.path.join(self.fixtures.name, 'hostile')
        os.mkdir(where)
        listed = subprocess.run([program, where], stdout=subprocess.PIPE, check=True)
        names = [line.split(':', 1)[0] for line in listed.stdout.decode().splitlines()]
        self.assertGreater(len(names), 10)
        self.start_with_test_picture()
        for name in names:
            with self.subTest(name):
                path = os.path.join(where, name)
                with tempfile.TemporaryDirectory() as elsewhere:
                    host = subprocess.run(
                        [os.environ['PICSHOW_RECORD'], '--key-at', '1', '--frame', 'frame.bin',
                         path], cwd=elsewhere, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                        check=False)
                    said = host.stderr.decode().split(path + ': ', 1)
                    shown = None
                    if host.returncode == 0 and len(said) == 2:
                        with open(os.path.join(elsewhere, 'frame.bin'), 'rb') as f:
                            shown = f.read()
                self.pick(path)
                self.browser.wait_for_pick()
                note = self.browser.driver.find_element(By.ID, 'note').text
                if host.returncode == 65:
                    self.assertEqual(note, name + ': ' + said[1].splitlines()[0])
                elif shown is not None:
                    self.wait_for_cycling(shown)
                else:
                    self.assertEqual(note, name + ': not a picture that picshow converts, so '
                                     'it is given to the show as it is.')
                    self.assertEqual(self.browser.wait_for_exit(), host.returncode)
                    # Up to the place of a run-time error, which differs.
                    self.assertEqual(self.browser.terminal().splitlines()[0].split(' at ')[0],
                                     recorded_line(path))

    def test_a_picture_over_the_size_limit_is_refused_from_its_header(self):
        # 16383x16383 lossless WebP in 28 bytes: decoded, 1 GiB of pixels.
        # The page refuses it with the host programs' own reason, before
        # any decode, and the show on the screen goes on.
        path = self.write('bomb.webp', page.webp_lossless_bomb())
        host = subprocess.run([os.environ['PICSHOW_RECORD'], path], stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, check=False).stderr.decode()
        reason = host.split(path + ': ', 1)[1].split(';')[0].strip()
        self.assertIn('over the limit', reason)
        self.start_with_test_picture()
        self.pick(path)
        self.browser.wait_for_pick()
        self.assertEqual(self.browser.driver.find_element(By.ID, 'note').text,
                         'bomb.webp: ' + reason)
        at1, _ = self.browser.shown()
        self.browser.wait_for(lambda: self.browser.shown()[0] != at1, 15, 'the next retrace')
        _, rgba = self.browser.shown()
        self.assertIsNotNone(page.find_rotation(rgba, INDICES), 'the old show goes on')
        self.assertIsNone(self.browser.exit_code())
        self.assertLess(self.browser.renderer_peak_bytes(), 1 << 30)


class Turns(PageTest):
    """The pictures of the host's table of EXIF orientations, each picked in
    the page: the page's screen shows the frame that picshow-record shows
    for the same file, and its note the picture's size upright, 64x48 for
    every one (support::MakeTurnedPictures). The pictures and the frames
    come from turns_test.cpp (PICSHOW_TURNS, a directory with turns.txt: a
    line 'NAME FILE' for each, and NAME.frame beside FILE)."""

    def test_each_picture_stands_as_picshow_record_shows_it(self):
        where = os.environ.get('PICSHOW_TURNS')
        if not where:
            self.skipTest('no PICSHOW_TURNS: web_turns_test makes the pictures and runs this')
        with open(os.path.join(where, 'turns.txt')) as f:
            turns = [line.split() for line in f if line.strip()]
        self.open_picture('test.pcx')
        self.wait_for_cycling()
        picker = self.browser.driver.find_element(By.ID, 'picture-file')
        for name, file in turns:
            with self.subTest(name):
                with open(os.path.join(where, name + '.frame'), 'rb') as f:
                    frame = f.read()
                picker.send_keys(os.path.join(where, file))
                self.browser.wait_for_pick()
                self.assertEqual(self.browser.driver.find_element(By.ID, 'note').text,
                                 file + ': 64x48 converted')
                self.wait_for_cycling(frame)


if __name__ == '__main__':
    WEB_DIR = sys.argv.pop(1)
    unittest.main()
