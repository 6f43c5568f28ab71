"""Shared helpers for the tests that run on simulated machines."""
from __future__ import annotations

import os
import uuid
from pathlib import Path

import pytest

from conftest import BUILD
from simbench.bench import Bench
from simbench.machine import Kind, Machine

_bench = None


def bench() -> Bench:
    global _bench
    if _bench is None:
        _bench = Bench(BUILD)
        if not (_bench.standins / "tasklist.exe").exists():
            pytest.fail("the bench build is missing: run ./dev build")
    return _bench


def machines_dir() -> Path:
    d = Path(os.environ.get("SIMBENCH_MACHINES", BUILD / "machines"))
    d.mkdir(parents=True, exist_ok=True)
    return d


def new_machine(name: str, kind: Kind | None = None, seed=None) -> Machine:
    """A fresh machine; kept after the test for inspection, replaced next time."""
    root = machines_dir() / f"{name}-{os.getpid()}-{uuid.uuid4().hex[:6]}"
    return bench().machine(root, kind, seed)
