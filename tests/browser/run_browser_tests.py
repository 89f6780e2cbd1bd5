#!/usr/bin/python3
"""The pages of vok serve in a real browser.

Starts `vok serve --port 0`, reads its address from the first line it
prints, opens headless Chromium through Selenium and runs every module
tests/browser/*_page.py in name order: each has run(driver, base_url,
shots_dir) and fails by raising. Then stops the server with SIGINT, which
must end it with exit status 0 (its closing audit found nothing).

Exit status: 0 when every module passed, 1 when one failed, 77 (the test's
SKIP_RETURN_CODE) when Chromium, ChromeDriver or Selenium is missing.
Everything is bounded in time: the whole run by a watchdog, each page wait
by its module's own timeout.

Usage: run_browser_tests.py --vok BUILD/bin/vok --shots BUILD/browser-shots
       [--gallery DIR] [--only NAME]
"""

import argparse
import importlib.util
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback

SKIP = 77
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
# The whole run; ctest's own timeout stands above it.
WATCHDOG_SECONDS = 270
# Starting the server may first make the gallery with vok demo.
ADDRESS_SECONDS = 120
STOP_SECONDS = 10
ADDRESS_LINE = re.compile(r"^vok serve: (http://127\.0\.0\.1:[0-9]+/)$")

HERE = os.path.dirname(os.path.abspath(__file__))


def skip(reason):
    print("SKIP: browser tests not run: " + reason, flush=True)
    sys.exit(SKIP)


def find_browser():
    """Checks for Chromium, ChromeDriver and Selenium; skips without them."""
    for path, package in ((CHROMIUM, "chromium"), (CHROMEDRIVER, "chromium-driver")):
        if not os.access(path, os.X_OK):
            skip("%s is missing (Debian package %s)" % (path, package))
    try:
        import selenium  # noqa: F401
    except ImportError:
        skip("%s has no selenium module (Debian package python3-selenium)" % sys.executable)


class Server:
    """vok serve on a free port of 127.0.0.1, its first line read for the address."""

    def __init__(self, vok, gallery):
        self.process = subprocess.Popen(
            [vok, "serve", "--port", "0", "--out", gallery],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, text=True)
        self.lines = []
        self.first = threading.Event()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            self.lines.append(line.rstrip("\n"))
            self.first.set()
        self.first.set()

    def address(self):
        if not self.first.wait(ADDRESS_SECONDS) or not self.lines:
            raise RuntimeError("vok serve printed no address within %d s (exit status %s)"
                               % (ADDRESS_SECONDS, self.process.poll()))
        match = ADDRESS_LINE.match(self.lines[0])
        if not match:
            raise RuntimeError("vok serve's first line is not its address: %r" % self.lines[0])
        return match.group(1)

    def stop(self):
        """SIGINT, then the exit status; None when it did not end in time."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
        try:
            return self.process.wait(STOP_SECONDS)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None


def start_browser(profile, window="1400,1000"):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--user-data-dir=" + profile, "--window-size=" + window):
        options.add_argument(flag)
    # Chromium's sandbox cannot start as root; as anyone else it stays on.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service(executable_path=CHROMEDRIVER), options=options)
    driver.set_page_load_timeout(60)
    driver.set_script_timeout(60)
    return driver


def page_modules(only):
    names = sorted(n[:-3] for n in os.listdir(HERE) if n.endswith("_page.py"))
    if only:
        names = [n for n in names if n in (only, only + "_page")]
        if not names:
            raise SystemExit("no module %s_page.py in %s" % (only, HERE))
    for name in names:
        spec = importlib.util.spec_from_file_location(name, os.path.join(HERE, name + ".py"))
        module = importlib.util.module_from_spec(spec)
        yield name, spec, module


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--vok", required=True, help="the built vok")
    parser.add_argument("--shots", required=True, help="where screenshots go")
    parser.add_argument("--gallery", help="vok serve's --out (default: SHOTS/gallery)")
    parser.add_argument("--only", help="run only NAME_page.py")
    args = parser.parse_args()
    find_browser()
    sys.path.insert(0, HERE)
    # The modules run vok themselves to compare the pages with it.
    os.environ["VOK_BINARY"] = os.path.abspath(args.vok)
    os.makedirs(args.shots, exist_ok=True)
    gallery = args.gallery or os.path.join(args.shots, "gallery")

    failures = []
    passed = 0
    profile = tempfile.mkdtemp(prefix="vok-browser-profile-")
    server = Server(args.vok, gallery)
    driver = None

    def watchdog():
        print("FAILED: the browser tests did not end within %d s" % WATCHDOG_SECONDS, flush=True)
        server.process.kill()
        if driver is not None:
            try:
                driver.service.process.kill()
            except Exception:
                pass
        os._exit(1)

    timer = threading.Timer(WATCHDOG_SECONDS, watchdog)
    timer.daemon = True
    timer.start()
    try:
        base_url = server.address()
        print("vok serve at " + base_url, flush=True)
        driver = start_browser(profile)
        for name, spec, module in page_modules(args.only):
            started = time.monotonic()
            try:
                spec.loader.exec_module(module)
                module.run(driver, base_url, args.shots)
                passed += 1
                print("ok %s (%.1f s)" % (name, time.monotonic() - started), flush=True)
            except Exception as error:
                failures.append(name)
                print("FAILED %s: %s: %s" % (name, type(error).__name__, error), flush=True)
                traceback.print_exc()
    except Exception as error:
        failures.append("set-up")
        print("FAILED set-up: %s: %s" % (type(error).__name__, error), flush=True)
        traceback.print_exc()
    finally:
        if driver is not None:
            try:
                driver.quit()
            except Exception as error:
                print("note: the browser did not quit cleanly: %s" % error, flush=True)
        status = server.stop()
        timer.cancel()
        shutil.rmtree(profile, ignore_errors=True)
    for line in server.lines[1:]:
        print("  vok serve: " + line if not line.startswith("vok serve") else "  " + line)
    if status != 0:
        failures.append("server")
        print("FAILED server: vok serve %s after SIGINT" %
              ("did not end within %d s" % STOP_SECONDS if status is None
               else "ended with exit status %d" % status), flush=True)
    print("%d passed, %d failed" % (passed, len(failures)), flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
