#!/usr/bin/python3
"""docs/web.png: the page on the bundled sample picture in headless Chromium
once the colours cycle, the window 1024x768.

    tools/sample/web_screenshot.py [WEB_DIR] [OUTPUT]"""

import os
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'web'))
import page  # noqa: E402


def main():
    web_dir = sys.argv[1] if len(sys.argv) > 1 else 'build/web'
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, '..', '..', 'docs', 'web.png')
    with tempfile.TemporaryDirectory() as empty:
        server = page.Server(web_dir, empty)
        browser = page.Browser()
        try:
            browser.open(server.url())
            time.sleep(3)  # past the fade-in
            browser.driver.save_screenshot(output)
        finally:
            browser.close()
            server.close()
    print(output)


if __name__ == '__main__':
    main()
