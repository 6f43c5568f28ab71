import os
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[1]
sys.path[:0] = [str(ROOT / "tools"), str(ROOT / "bench")]
BUILD = Path(os.environ.get("DUV_BUILD_DIR", ROOT / "build"))


@pytest.fixture(scope="session")
def root() -> Path:
    return ROOT


@pytest.fixture(scope="session")
def build() -> Path:
    return BUILD


def pytest_configure(config):
    # Every machine ends with the test or fixture that made it, and the suite
    # fails a test that leaves one running.
    import leftovers
    if not config.pluginmanager.is_registered(leftovers):
        config.pluginmanager.register(leftovers, "leftovers")


def built(path: Path) -> Path:
    if not path.exists():
        pytest.fail(f"{path} is missing: run ./dev build (./dev test builds first)")
    return path


# --- the suite's time, and the share of the 32-bit lane ------------------------------
# A test is in the 32-bit lane when a machine ran the script in a 32-bit
# interpreter (the shipping DUV.exe's view: SysWOW64 or a 32-bit Windows).

import time as _time

LANE = {"32": False}
_times = {"start": _time.monotonic(), "all": 0.0, "32": 0.0}


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    if LANE["32"]:
        outcome.get_result().user_properties.append(("lane", "32"))
    if call.when == "teardown":
        LANE["32"] = False


def pytest_runtest_logreport(report):
    _times["all"] += report.duration
    if ("lane", "32") in getattr(report, "user_properties", ()):
        _times["32"] += report.duration


def pytest_terminal_summary(terminalreporter, config):
    if hasattr(config, "workerinput") or not _times["all"]:
        return
    wall = _time.monotonic() - _times["start"]
    share = _times["32"] / _times["all"] * 100
    terminalreporter.write_line(
        f"suite: {wall:.0f} s wall, {_times['all']:.0f} s of test time; "
        f"32-bit lane: {_times['32']:.0f} s ({share:.0f}% of test time)")
