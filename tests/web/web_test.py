"""build/web in headless Chromium: the picture under the gradient through
toDataURL(), the pace of the cycling, keys, breaks, load failures, the
page's layout and a picture picked in input#picture-file.

Run as: web_test.py WEB_DIR [unittest arguments, e.g. a class name]."""

import math
import os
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
        self.assertNotIn('exit code', self.browser.terminal())


class Show(PageTest):
    def test_picture_is_exact_under_the_rotated_gradient(self):
        self.open_picture('test.pcx')
        _, n, _ = self.wait_for_cycling()
        # And it goes on cycling: a later shot shows another rotation.
        time.sleep(0.2)
        _, later, _ = self.wait_for_cycling()
        self.assertNotEqual(n, later)

    def test_cycles_about_70_times_a_second_of_page_time(self):
        # One rotation per retrace. A browser starved of CPU (the rest of the
        # suite runs beside it) wakes the program late now and then, and a
        # retrace missed is a rotation missed, so the best of three windows
        # counts, and a few missed frames are let pass; tied to the display's
        # 60 Hz, or to two timer turns a frame, it would be far off.
        self.open_picture('test.pcx')
        rates = []
        for _ in range(3):
            t1, n1, _ = self.wait_for_cycling()
            time.sleep(2)  # 140 rotations: less than one turn of 255
            t2, n2, _ = self.wait_for_cycling()
            rates.append((n2 - n1) % 255 / ((t2 - t1) / 1000))
        best = min(rates, key=lambda r: abs(r - page.RETRACE_HZ))
        self.assertGreater(best, page.RETRACE_HZ * 0.92, rates)
        self.assertLess(best, page.RETRACE_HZ * 1.03, rates)

    def test_after_a_stall_catches_up_a_quarter_second_and_lets_the_rest_slip(self):
        # The page's thread blocked for 1.5 s gets no animation frames: the
        # program then runs the retraces of at most 250 ms exactly and the
        # PC's clock slips by the rest. Running every missed retrace, or
        # none of them, is 87 or 17 rotations off. A browser starved of CPU
        # may stall on its own too, so the best of three tries counts.
        stall_ms = 1500
        self.open_picture('test.pcx')
        offs = []
        for _ in range(3):
            t1, n1, _ = self.wait_for_cycling()
            self.browser.driver.execute_script(
                'const end = performance.now() + arguments[0];'
                'while (performance.now() < end) {}', stall_ms)
            time.sleep(1)
            t2, n2, _ = self.wait_for_cycling()
            expected = (t2 - t1 - stall_ms + 250) / 1000 * page.RETRACE_HZ
            offs.append((n2 - n1) % 255 - expected)
        self.assertLess(min(abs(o) for o in offs), 8, offs)

    def test_bundled_sample_without_a_picture_parameter(self):
        self.browser.open(self.server.url())
        with open(os.path.join(WEB_DIR, 'sample.pcx'), 'rb') as f:
            sample = page.decode_pcx(f.read())
        self.wait_for_cycling(sample)


class Typing(PageTest):
    def end_with(self, send):
        """Sends the key while the colours cycle; checks the fade-out, the
        black screen and exit code 0."""
        self.open_picture('test.pcx')
        _, _, rgba = self.wait_for_cycling()
        full = page.brightness(rgba)
        send(self.actions()).perform()
        fading = []
        while 'exit code' not in self.browser.terminal():
            _, rgba = self.browser.shot()
            b = page.brightness(rgba)
            if 0 < b < 0.9 * full:
                fading.append(b)
        self.assertEqual(self.browser.wait_for_exit(), 0)
        self.assertGreaterEqual(len(fading), 3, 'the fade-out is seen')
        self.assertEqual(fading, sorted(fading, reverse=True), 'it only darkens')
        _, rgba = self.browser.shot()
        self.assertEqual(page.brightness(rgba), 0, 'black at the end')

    def test_a_key_ends_the_show_with_a_fade_out(self):
        cases = [
            ('letter', lambda a: a.send_keys('a')),
            ('Enter', lambda a: a.send_keys(Keys.ENTER)),
            ('F1', lambda a: a.send_keys(Keys.F1)),
            ('Up', lambda a: a.send_keys(Keys.ARROW_UP)),
            ('Ctrl+A', lambda a: a.key_down(Keys.CONTROL).send_keys('a').key_up(Keys.CONTROL)),
        ]
        for name, send in cases:
            with self.subTest(name):
                self.end_with(send)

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
        self.assertTrue(button.is_displayed())
        button.click()
        self.assertNotIn('exit code', self.browser.terminal())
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
        for name, code in cases:
            with self.subTest(name):
                line = recorded_line(os.path.join(self.fixtures.name, name))
                self.open_picture(name)
                self.assertEqual(self.browser.wait_for_exit(), code)
                lines = self.browser.terminal().splitlines()
                self.assertEqual(len(lines), 2, lines)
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
        """The converter's core on the host, on the same pixels."""
        rgba = self.write('photo.rgba', picture.convert('RGBA').tobytes())
        pcx = os.path.join(self.fixtures.name, 'reference.pcx')
        subprocess.run([os.environ['PICSHOW_CONVERT_REFERENCE'], str(picture.width),
                        str(picture.height), rgba, pcx], check=True)
        with open(pcx, 'rb') as f:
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
        picture = self.photo(480, 240)  # 2:1: bands above and below
        path = os.path.join(self.fixtures.name, 'photo.png')
        picture.save(path)
        expected = self.reference_indices(picture)
        self.start_with_test_picture()
        self.pick(path)
        self.wait_for_cycling(expected)
        self.assertNotIn('exit code', self.browser.terminal(), 'a new run, not the old one')
        note = self.browser.driver.find_element(By.ID, 'note').text
        self.assertIn('photo.png: 480x240 converted', note)

    def test_pcx_dropped_goes_in_unchanged(self):
        self.write('dropped.pcx', page.encode_pcx(INDICES[::-1], GREY))
        self.start_with_test_picture()
        self.drop('dropped.pcx')
        self.wait_for_cycling(INDICES[::-1])

    def test_file_the_browser_cannot_decode_goes_in_unchanged(self):
        path = self.write('notes.txt', b'not a picture\n' * 100)
        self.start_with_test_picture()
        self.pick(path)
        self.assertEqual(self.browser.wait_for_exit(), 2)
        self.assertEqual(self.browser.terminal().splitlines()[0], recorded_line(path))


if __name__ == '__main__':
    WEB_DIR = sys.argv.pop(1)
    unittest.main()
