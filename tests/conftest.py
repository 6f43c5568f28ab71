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


def built(path: Path) -> Path:
    if not path.exists():
        pytest.fail(f"{path} is missing: run ./dev build (./dev test builds first)")
    return path
