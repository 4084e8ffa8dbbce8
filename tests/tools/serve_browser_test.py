#!/usr/bin/python3
# The web console in a real browser: headless Chromium driven through chromedriver (Debian's
# chromium, chromium-driver and python3-selenium, run by Debian's own /usr/bin/python3).
#
# On a fresh store, `tavctl serve` on a free loopback port; the page opens a configuration, expands
# its tree, opens an item, renames it, adds an item, and swaps two items. `tavctl` (not the page)
# then shows that the store holds exactly those changes. A group whose name is HTML shows as text and
# runs nothing; a second tab that loaded the configuration before a change has its own change
# refused with a message, and the first change stays. The screenshot of the tree is kept:
#   serve_browser_test.py --tavctl PATH --artefacts DIR [--demo SCRIPT]
import argparse
import copy
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException, StaleElementReferenceException
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

# A group name that is HTML: shown as text it changes nothing; run as HTML it would set the title.
HOSTILE_NAME = '<img src=x onerror="document.title=1"><script>alert(2)<\\script>'


class Console:
    """tavctl over one store in a folder of its own (TAVOBJ_ROOT points the platform layer there)."""

    def __init__(self, tavctl, root):
        self.tavctl = tavctl
        self.root = root
        self.store = os.path.join(root, "DESKTOPS.TAV")
        self.env = dict(os.environ, TAVOBJ_ROOT=root, HOME=root, XDG_DATA_HOME=os.path.join(root, "xdg", "data"),
                        XDG_CONFIG_HOME=os.path.join(root, "xdg", "config"))

    def run(self, *args):
        done = subprocess.run([self.tavctl, *args, "--store", self.store], env=self.env, capture_output=True,
                              text=True, timeout=120)
        if done.returncode != 0:
            raise AssertionError(f"tavctl {' '.join(args)} failed ({done.returncode}): {done.stderr}")
        return done.stdout

    def json_lines(self, *args):
        return [json.loads(line) for line in self.run(*args, "--json").splitlines() if line.strip()]

    def nodes(self, config):
        """Every group and item of the configuration as tavctl shows them, by Id."""
        listed = self.json_lines("group", "list", config) + self.json_lines("item", "list", config)
        return {node["id"]: node for node in listed}


def make_store(console, demo):
    """The demo scenario's store when its script is given, else a configuration of the same kind made
    with tavctl; then a group with a hostile name. Returns the names of the two items of Sales/Office
    that the test swaps, in their order."""
    if demo:
        subprocess.run([demo, console.root], env=dict(console.env, TAVCTL=console.tavctl), check=True,
                       stdout=subprocess.DEVNULL, timeout=600)
    else:
        console.run("init")
        console.run("config", "new", "Sales")
        console.run("policy", "add", "Sales", "--key", "HKCU\\Control Panel\\Desktop", "--value", "Wallpaper",
                    "stripes.bmp")
        console.run("group", "add", "Sales", "Office")
        console.run("item", "add", "Sales/Office", "/usr/bin/env -i", "--name", "Environment")
        console.run("item", "add", "Sales/Office", "/bin/echo hello", "--name", "Greeting")
        console.run("recipient", "add", "Sales/Office", "alice")
    console.run("group", "add", "Sales", HOSTILE_NAME)
    return "Environment", "Greeting"


def start_browser(profile):
    options = Options()
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--window-size=1400,900", f"--user-data-dir={profile}", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--disable-default-apps", "--disable-domain-reliability",
                     # Nothing but the console on this machine is reached.
                     "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1"):
        options.add_argument(argument)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


class Page:
    def __init__(self, driver):
        self.driver = driver
        # The page redraws the tree after each change: an element found just before may be gone.
        self.wait = WebDriverWait(driver, 20, ignored_exceptions=(StaleElementReferenceException,))

    def css(self, selector):
        return self.driver.find_elements(By.CSS_SELECTOR, selector)

    def until(self, condition, what):
        return self.wait.until(lambda driver: condition(), message=what)

    def tree_entry(self, name):
        """The tree entry whose own name is `name` (the DOM's text, as the reader sees it)."""
        return self.driver.execute_script(
            "return [...document.querySelectorAll('#tree li.node')].find("
            "  entry => entry.querySelector(':scope > .label .name').textContent === arguments[0]) || null;", name)

    def open_configuration(self, name):
        self.until(lambda: self.css("#configs .config"), "the configurations are listed")
        for button in self.css("#configs .config"):
            if button.text.startswith(name):
                button.click()
        self.until(lambda: self.tree_entry(name), "the tree of " + name + " is shown")

    def click_in_entry(self, name, selector):
        """Clicks the part `selector` of the tree entry `name`, again if the tree was redrawn meanwhile."""
        def click():
            entry = self.tree_entry(name)
            if entry:
                entry.find_element(By.CSS_SELECTOR, selector).click()
            return entry is not None
        self.until(click, f"{selector} of {name} is clicked")

    def expand(self, name):
        self.click_in_entry(name, ":scope > button.toggle")
        self.until(lambda: self.tree_entry(name).get_attribute("aria-expanded") == "true", name + " is expanded")

    def select(self, name):
        self.click_in_entry(name, ":scope > .label")
        self.until(lambda: self.driver.find_element(By.ID, "node-title").text == name, name + " is shown")

    def submit(self, fields, button):
        for field, value in fields.items():
            box = self.driver.find_element(By.ID, field)
            box.clear()
            box.send_keys(value)
        self.driver.find_element(By.ID, button).click()

    def message(self):
        return self.driver.find_element(By.ID, "message").text

    def wait_message(self, part):
        self.until(lambda: part in self.message(), f"the page says '{part}' (it says '{self.message()}')")

    def list_names(self):
        return [row.find_element(By.CSS_SELECTOR, "td.name").text for row in self.css("#list tbody tr")]


def check(condition, what):
    if not condition:
        raise AssertionError(what)
    print("ok:", what)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tavctl", required=True)
    parser.add_argument("--artefacts", required=True)
    parser.add_argument("--demo")
    arguments = parser.parse_args()
    root = tempfile.mkdtemp(prefix="tav-console-")
    server = driver = None
    try:
        console = Console(arguments.tavctl, root)
        first, second_item = make_store(console, arguments.demo)
        before = console.nodes("Sales")
        environment = next(n for n in before.values() if n["name"] == first)
        greeting = next(n for n in before.values() if n["name"] == second_item)

        server = subprocess.Popen([console.tavctl, "serve", "--store", console.store, "--listen", "127.0.0.1:0"],
                                  env=console.env, stdout=subprocess.PIPE, text=True)
        first_line = server.stdout.readline().split()
        check(len(first_line) == 3 and first_line[2].startswith("http://127.0.0.1:"),
              "tavctl serve prints its address on a free loopback port")
        address = first_line[2]

        driver = start_browser(os.path.join(root, "profile"))
        page = Page(driver)
        driver.get(address)
        check("#token" not in driver.current_url, "the token is taken out of the address bar")
        page.open_configuration("Sales")

        # Text from the store is text: the hostile name reads as written and ran nothing.
        check(page.tree_entry(HOSTILE_NAME) is not None, "a name holding HTML shows as its text in the tree")
        check(not page.css("#tree img[src='x']") and not page.css("#tree script"), "the name made no element")
        check(driver.title == "Desktop configurations", "the name's handler did not run")
        try:
            driver.switch_to.alert
            check(False, "no script of the name ran (an alert is open)")
        except NoAlertPresentException:
            check(True, "no script of the name ran")

        page.expand("Office")
        check(page.tree_entry(first) is not None, "expanding Office shows its items")
        page.until(lambda: all(driver.execute_script("return arguments[0].complete && arguments[0].naturalWidth", icon)
                               for icon in page.css("#tree img.icon")), "every icon of the tree is drawn")
        check(all(driver.execute_script("return arguments[0].naturalWidth", icon) in (16, 32)
                  for icon in page.css("#tree img.icon")), "the browser decodes every icon's PNG")
        page.select(first)
        fields = {dd.get_attribute("data-field"): dd.text for dd in page.css("#node-fields dd")}
        targets = [[cell.text for cell in row.find_elements(By.TAG_NAME, "td")] for row in page.css("#targets tbody tr")]
        stored_targets = [[str(t["ordinal"]), t["commandLine"]] for t in environment["targets"]]
        check(fields.get("arguments") == environment["arguments"].strip() and fields.get("id") == str(environment["id"])
              and [target[:2] for target in targets] == stored_targets,
              "the item shows its arguments and its targets with their ordinals")

        # A second tab loads the configuration now, before the first tab changes it.
        first_tab = driver.current_window_handle
        driver.switch_to.new_window("tab")
        second = Page(driver)
        driver.get(address)
        second.open_configuration("Sales")
        second.expand("Office")
        second.select(second_item)
        second_tab = driver.current_window_handle
        driver.switch_to.window(first_tab)

        page.submit({"rename-name": "Shell environment"}, "rename-button")
        page.wait_message("renamed")
        page.until(lambda: page.tree_entry("Shell environment"), "the tree shows the new name")

        page.select("Office")
        page.submit({"add-item-command": "/usr/bin/id -u", "add-item-name": "Who am I"}, "add-item-button")
        page.wait_message("added the item Who am I")
        page.until(lambda: "Who am I" in page.list_names(), "the new item is listed")

        names = page.list_names()
        place = names.index("Shell environment")
        check(names[place + 1:place + 2] == [second_item], "Office lists its items in ordinal order")
        page.css("#list tbody tr")[place].find_element(By.CSS_SELECTOR, "button.down").click()
        page.until(lambda: page.list_names()[place:place + 2] == [second_item, "Shell environment"],
                   "the two items changed places")

        screenshot = os.path.join(arguments.artefacts, "console_tree.png")
        os.makedirs(arguments.artefacts, exist_ok=True)
        driver.find_element(By.ID, "tree-pane").screenshot(screenshot)
        print("screenshot of the tree:", screenshot)

        # The second tab's change, made on what it loaded before, is refused with a clear message.
        driver.switch_to.window(second_tab)
        second.submit({"rename-name": "Salutation"}, "rename-button")
        second.wait_message("was changed by someone else")
        check(second.css("#reload-button"), "the refusal offers to reload")

        # What tavctl sees: exactly the three changes.
        after = console.nodes("Sales")
        made = [node for id_, node in after.items() if id_ not in before]
        check(len(made) == 1 and made[0]["name"] == "Who am I" and made[0]["arguments"].strip() == "-u"
              and made[0]["parent"] == environment["parent"]
              and [target["commandLine"] for target in made[0]["targets"]] == ["/usr/bin/id"],
              "the store holds the new item, made from its command line")
        expected = copy.deepcopy(before)
        expected[environment["id"]].update(name="Shell environment", ordinal=greeting["ordinal"],
                                           path=environment["path"].replace(first, "Shell environment"))
        expected[greeting["id"]]["ordinal"] = environment["ordinal"]
        del after[made[0]["id"]]
        check(after == expected, "the store holds the rename and the swap, and nothing else changed")

        server.send_signal(signal.SIGTERM)
        check(server.wait(timeout=30) == 0, "tavctl serve stops cleanly on SIGTERM")
        server = None
        return 0
    finally:
        if driver:
            driver.quit()
        if server:
            server.kill()
            server.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
