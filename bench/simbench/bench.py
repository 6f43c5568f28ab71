"""The bench: built launchers and stand-ins, the template, and machines made from it."""
from __future__ import annotations

from pathlib import Path

from .machine import Kind, Machine
from .template import ensure_template
from .wine import host_runs_32bit


class Bench:
    def __init__(self, build: Path):
        self.build = Path(build).resolve()
        self.standins = self.build / "bench" / "standins"
        self.template_dir = self.build / "bench" / "template"
        self._template: Path | None = None

    def template(self, log=print) -> Path:
        if self._template is None:
            self._template = ensure_template(self.template_dir, self.standins, log=log)
        return self._template

    def launcher(self, probe: bool = False) -> Path:
        """DUV.exe as users get it where the host runs 32-bit programs; otherwise
        the same launcher source built as a 64-bit program (expected divergence:
        no 32-bit process, so no file-system redirection, in the machine)."""
        target = "duv_probe" if probe else "duv"
        if host_runs_32bit():
            return self.build / "shipping" / target / "DUV.exe"
        return self.build / "bench" / target / "DUV.exe"

    def machine(self, root: Path, kind: Kind | None = None, seed=None) -> Machine:
        m = Machine.create(root, self.template(), kind)
        if seed:
            seed(m)
        return m
