"""The method page of vok serve in a real browser: InvertPicture on the
built-in sample shows the pixels that vok call writes when the command line
the page gives is run on the sample the page offers, and so does a flip of a
file the browser uploads; a bad number is answered by a 400 shown as a
message, a nil result by its message; and the screenshot serve-methods.png of
a call with its live progress and command line."""

import base64
import os
import shlex
import struct
import subprocess
import tempfile
import urllib.request
import zlib

from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

WAIT_SECONDS = 60


# ---- A small PNG reader: 8-bit grey, RGB, RGBA and palette of 1 to 8 bits,
# without interlacing; what vok and Chromium's canvas write.

def png_pixels(data):
    """(width, height, [(r, g, b), ...] top row first) of a PNG file."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    at, chunks, idat = 8, {}, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IDAT":
            idat += body
        else:
            chunks[kind] = body
        if kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    if interlace:
        raise ValueError("interlaced PNG")
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    if depth != 8 and colour != 3:
        raise ValueError("%d-bit samples" % depth)
    bits = channels * depth
    stride, step = (width * bits + 7) // 8, max(1, bits // 8)
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = row[i - step] if i >= step else 0
            b = previous[i]
            c = previous[i - step] if i >= step else 0
            if kind == 1:
                row[i] = (row[i] + a) & 255
            elif kind == 2:
                row[i] = (row[i] + b) & 255
            elif kind == 3:
                row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(row)
        previous = row
    palette = chunks.get(b"PLTE", b"")
    pixels = []
    for row in rows:
        for x in range(width):
            if colour == 3:
                index = (row[x * depth // 8] >> (8 - depth - (x * depth) % 8)) & ((1 << depth) - 1)
                pixels.append(tuple(palette[3 * index:3 * index + 3]))
            elif channels <= 2:
                pixels.append((row[x * channels],) * 3)
            else:
                pixels.append(tuple(row[x * channels:x * channels + 3]))
    return width, height, pixels


def png_file(width, height, pixel):
    """An 8-bit RGB PNG whose pixel (x, y) is pixel(x, y), an (r, g, b)."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    rows = b"".join(b"\0" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


# ---- The page

def fetch(url):
    with urllib.request.urlopen(url, timeout=WAIT_SECONDS) as answer:
        return answer.read()


def wait(driver, condition, what):
    try:
        return WebDriverWait(driver, WAIT_SECONDS).until(lambda d: condition(d))
    except Exception:
        messages = [m.text for m in driver.find_elements(By.CSS_SELECTOR, "#messages li")]
        raise AssertionError("%s did not happen; the page says %r" % (what, messages))


def choose_method(driver, name):
    Select(driver.find_element(By.ID, "method")).select_by_value(name)
    wait(driver, lambda d: d.find_element(By.ID, "declaration").text.startswith(name + "("),
         "the form of " + name)


def set_word(driver, index, word):
    field = driver.find_element(By.ID, "arg%d" % index)
    field.clear()
    field.send_keys(word)


def run_call(driver):
    """Presses Run; returns once the page shows the call's answer."""
    before = driver.execute_script("return Number(document.body.dataset.shown || 0)")
    driver.find_element(By.ID, "run").click()
    wait(driver, lambda d: d.execute_script(
        "return Number(document.body.dataset.shown || 0)") > before, "the answer of the call")


def messages(driver):
    return [m.text for m in driver.find_elements(By.CSS_SELECTOR, "#messages li")]


def run_picture_call(driver, method, command):
    """Runs the call set up in the form, which must give a picture without
    messages and show `command`; returns once the picture has loaded."""
    run_call(driver)
    if messages(driver):
        raise AssertionError("%s: unexpected messages %r" % (method, messages(driver)))
    shown = driver.find_element(By.ID, "command").text
    if shown != command:
        raise AssertionError("the command line shown is %r" % shown)
    wait(driver, lambda d: d.execute_script(
        "const i = document.getElementById('result-image'); return i.complete && i.naturalWidth > 0"),
        "the result picture of %s to load" % method)


def shown_result_pixels(driver):
    """The result picture as the browser decoded it, read back from a canvas."""
    url = driver.execute_script("""
        const img = document.getElementById('result-image');
        const canvas = document.createElement('canvas');
        canvas.width = img.naturalWidth;
        canvas.height = img.naturalHeight;
        canvas.getContext('2d').drawImage(img, 0, 0);
        return canvas.toDataURL('image/png');""")
    return png_pixels(base64.b64decode(url.split(",", 1)[1]))


def vok_binary(shots_dir):
    return os.environ.get("VOK_BINARY") or os.path.join(os.path.dirname(shots_dir), "bin", "vok")


def run_command_line(command, shots_dir, files):
    """Runs the page's command line in a fresh folder holding `files`
    (name -> bytes); returns the bytes of result.png."""
    words = shlex.split(command)
    if words[0] != "vok":
        raise AssertionError("not a vok command line: %r" % command)
    with tempfile.TemporaryDirectory(prefix="vok-method-page-") as folder:
        for name, data in files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        done = subprocess.run([vok_binary(shots_dir)] + words[1:], cwd=folder, timeout=WAIT_SECONDS,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True)
        if done.returncode != 0:
            raise AssertionError("%s: exit status %d: %s" % (command, done.returncode, done.stderr))
        with open(os.path.join(folder, "result.png"), "rb") as f:
            return f.read()


def run(driver, base_url, shots_dir):
    # Another page's module may have sized the window for its own screenshot.
    driver.set_window_size(1400, 960)
    driver.get(base_url + "methods")
    wait(driver, lambda d: d.execute_script("return document.body.dataset.ready === 'true'"),
         "the list of methods")

    # InvertPicture on the built-in sample, with a progress handler.
    choose_method(driver, "InvertPicture")
    if Select(driver.find_element(By.ID, "arg0")).first_selected_option.get_attribute("value") != "sample.bmp":
        raise AssertionError("the picture does not start as the built-in sample")
    Select(driver.find_element(By.ID, "arg1")).select_by_value("nil")
    Select(driver.find_element(By.ID, "arg2")).select_by_value("bar")
    command = "vok call InvertPicture sample.bmp nil bar -o result.png"
    run_picture_call(driver, "InvertPicture", command)
    facts = driver.find_element(By.ID, "result-facts").text
    if facts != "320 \u00d7 200, 32 bits, bottom-up":
        raise AssertionError("the result is described as %r" % facts)
    progress = driver.find_element(By.ID, "progress-text").text
    if "of 200" not in progress:
        raise AssertionError("the progress shown is %r" % progress)

    # The sample as the page offers it, and what vok call makes of it.
    sample_link = driver.find_element(By.CSS_SELECTOR, "#command-note a[download]")
    sample = fetch(sample_link.get_attribute("href"))
    expected_png = run_command_line(command, shots_dir, {"sample.bmp": sample})
    expected = png_pixels(expected_png)
    served_png = fetch(driver.find_element(By.ID, "result-image").get_attribute("src"))
    if png_pixels(served_png) != expected:
        raise AssertionError("the served result's pixels differ from vok call's")
    if served_png != expected_png:
        raise AssertionError("the served PNG's bytes differ from vok call's result.png")
    if shown_result_pixels(driver) != expected:
        raise AssertionError("the result the browser shows differs from vok call's pixels")
    # Inverting really happened: the sample's top-left bar is white.
    if expected[2][0] != (0, 0, 0):
        raise AssertionError("the top-left pixel of the inverted sample is %r" % (expected[2][0],))

    # A bad number: the server's 400 as a message.
    choose_method(driver, "Brightness")
    set_word(driver, 1, "ten")
    run_call(driver)
    if not any("Value as Integer: expected a whole number, not 'ten'" in m for m in messages(driver)):
        raise AssertionError("a bad number shows %r" % messages(driver))
    if driver.find_elements(By.ID, "result-image"):
        raise AssertionError("a refused call shows a result picture")

    # A nil result: its message.
    choose_method(driver, "EnsurePictureBits")
    set_word(driver, 1, "8")
    run_call(driver)
    if "EnsurePictureBits returned nil" not in messages(driver):
        raise AssertionError("a nil result shows %r" % messages(driver))

    # The screenshot: a turn by 30 degrees on a blue ground.
    choose_method(driver, "RotatePicture")
    set_word(driver, 1, "30")
    driver.execute_script("""
        const picker = document.getElementById('arg2');
        picker.value = '#2a4d8f';
        picker.dispatchEvent(new Event('input'));""")
    set_word(driver, 3, "1")
    run_picture_call(driver, "RotatePicture",
                     "vok call RotatePicture sample.bmp 30 0x2A4D8F 1 bar -o result.png")
    driver.save_screenshot(os.path.join(shots_dir, "serve-methods.png"))

    # A file of the user's, uploaded by the browser and named by its name on
    # the command line; the result is vok call's for that file.
    photo = png_file(64, 48, lambda x, y: (4 * x, 5 * y, (x * y) % 256))
    choose_method(driver, "FlipHorizontal")
    with tempfile.TemporaryDirectory(prefix="vok-method-upload-") as folder:
        path = os.path.join(folder, "my photo.png")
        with open(path, "wb") as f:
            f.write(photo)
        Select(driver.find_element(By.ID, "arg0")).select_by_value("upload")
        driver.find_element(By.ID, "file0").send_keys(path)
        command = "vok call FlipHorizontal 'my photo.png' bar -o result.png"
        run_picture_call(driver, "FlipHorizontal", command)
    served = png_pixels(fetch(driver.find_element(By.ID, "result-image").get_attribute("src")))
    if served != png_pixels(run_command_line(command, shots_dir, {"my photo.png": photo})):
        raise AssertionError("the flipped upload differs from vok call's")
    if served[2][0] != (4 * 63, 0, 0):
        raise AssertionError("the flipped upload's top-left pixel is %r" % (served[2][0],))
