"""The browser the dashboard's tests look through: Debian's Chromium,
headless, driven by its ChromeDriver, with a profile in the test's own
temporary folder."""
import os

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def headless_chromium(work, log_console=False):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--user-data-dir=" + os.path.join(work, "chromium")]:
        options.add_argument(argument)
    if log_console:
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(executable_path="/usr/bin/chromedriver"), options=options)
