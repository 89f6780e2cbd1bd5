"""The live calendar page of vok serve in a real browser: a click on a day
raises DayClicked and selects it, the next-month arrow shows the next month,
FirstDayOfWeek set through the panel moves the weekdays of the grid; and the
screenshots of the index and the calendar pages."""

import os

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions
from selenium.webdriver.support.ui import Select, WebDriverWait

MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun",
          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]

# Control coordinates (the control's own layout, frame on: content from
# (1, 1)): the centre of the day cell in grid row `row`, column `column`
# (both from 1), and the next-month arrow.
def day_cell(row, column):
    return 1 + 6 + 17 * (column - 1) + 8, 1 + 32 + 18 * (row - 1) + 8

NEXT_MONTH_ARROW = (1 + 128, 1 + 7)


def click_control(driver, surface, x, y):
    """Clicks the enlarged surface at control coordinates (x, y)."""
    # Offsets are from the centre of the element's visible part: all of it
    # is brought into view first.
    driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", surface)
    scale = surface.size["width"] / 135.0
    dx = int((x + 0.5) * scale - surface.size["width"] / 2)
    dy = int((y + 0.5) * scale - surface.size["height"] / 2)
    ActionChains(driver).move_to_element_with_offset(surface, dx, dy).click().perform()


def newest_event(driver, name):
    """The text of the newest log line of event `name`, or None."""
    for item in driver.find_elements(By.CSS_SELECTOR, "#event-log li"):
        if item.get_attribute("data-event") == name:
            return item.text
    return None


def log_length(driver):
    return len(driver.find_elements(By.CSS_SELECTOR, "#event-log li"))


def server_property(driver, name):
    """The first control's property as the server reads it now."""
    return driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "fetch('/api/calendar').then(r => r.json())"
        ".then(d => done(d.controls[0].properties[arguments[0]]));", name)


def next_month(title):
    name, year = title.split()
    k = MONTHS.index(name)
    return "%s %d" % (MONTHS[(k + 1) % 12], int(year) + (1 if k == 11 else 0))


def run(driver, base_url, shots_dir):
    wait = WebDriverWait(driver, 20)
    driver.set_window_size(1280, 480)

    driver.get(base_url)
    wait.until(expected_conditions.presence_of_element_located((By.ID, "link-calendar")))
    assert driver.find_element(By.ID, "link-gallery").get_attribute("href").endswith("/gallery/")
    driver.save_screenshot(os.path.join(shots_dir, "serve-index.png"))
    driver.set_window_size(1280, 1000)

    driver.get(base_url + "calendar")
    wait.until(lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready") == "true")
    # A fresh control, whatever an earlier visitor did.
    driver.find_element(By.CSS_SELECTOR, ".calendar-box .reset").click()
    wait.until(lambda d: newest_log_note(d))
    surface = driver.find_element(By.ID, "surface")
    assert surface.get_attribute("src").startswith("data:image/png;base64,")
    assert surface.value_of_css_property("image-rendering") == "pixelated"

    # A day: DayClicked with that day, and the selection on it.
    count = log_length(driver)
    click_control(driver, surface, *day_cell(3, 4))
    wait.until(lambda d: log_length(d) > count and newest_event(d, "DayClicked"))
    fields = newest_event(driver, "DayClicked").split()
    assert fields[0] == "DayClicked" and len(fields) == 5, fields
    day, month, year, weekday = (int(f) for f in fields[1:])
    assert weekday == 3, fields  # column 4 with Sunday first is a Wednesday
    expected = "%04d-%02d-%02d" % (year, month, day)
    wait.until(expected_conditions.text_to_be_present_in_element((By.ID, "selected-day"), expected))
    assert newest_event(driver, "MouseDown") == "MouseDown %d %d" % day_cell(3, 4)

    # The next-month arrow: the title shows the month after.
    title = driver.find_element(By.ID, "shown-month").text
    assert title == "%s %d" % (MONTHS[month - 1], year), title
    click_control(driver, surface, *NEXT_MONTH_ARROW)
    wait.until(expected_conditions.text_to_be_present_in_element((By.ID, "shown-month"),
                                                                 next_month(title)))
    assert driver.find_element(By.ID, "shown-month").text == next_month(title)

    # FirstDayOfWeek through the panel: Monday first, so column 4 is Thursday.
    Select(driver.find_element(By.CSS_SELECTOR, ".calendar-box select[name=FirstDayOfWeek]")
           ).select_by_visible_text("Monday")
    wait.until(lambda d: server_property(d, "FirstDayOfWeek") == "1")
    # The day may be the selected one, quickly after the first click on it:
    # then it is a double click, which the page logs as DayDoubleClicked.
    count = day_events(driver)
    click_control(driver, surface, *day_cell(3, 4))
    wait.until(lambda d: day_events(d) > count)
    moved = newest_day_event(driver).split()
    assert int(moved[4]) == 4, moved

    # Two controls side by side for the picture: the one clicked above and
    # a fresh one with the pointer over its year, which shows the year arrows.
    driver.set_window_size(1280, 1350)
    driver.get(base_url + "calendar?controls=2")
    wait.until(lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready") == "true")
    assert driver.find_element(By.ID, "shown-month").text == next_month(title)
    second = driver.find_element(By.ID, "surface-2")
    count = len(driver.find_elements(By.CSS_SELECTOR, "#event-log-2 li"))
    click_control(driver, second, 1 + 66, 1 + 7)
    wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, "#event-log-2 li")) > count)
    driver.execute_script("window.scrollTo(0, 0)")
    driver.save_screenshot(os.path.join(shots_dir, "serve-calendar.png"))


DAY_EVENTS = ("DayClicked", "DayDoubleClicked")


def day_events(driver):
    return len([item for item in driver.find_elements(By.CSS_SELECTOR, "#event-log li")
                if item.get_attribute("data-event") in DAY_EVENTS])


def newest_day_event(driver):
    for item in driver.find_elements(By.CSS_SELECTOR, "#event-log li"):
        if item.get_attribute("data-event") in DAY_EVENTS:
            return item.text
    return ""


def newest_log_note(driver):
    items = driver.find_elements(By.CSS_SELECTOR, "#event-log li")
    return bool(items) and "reset" in items[0].text
