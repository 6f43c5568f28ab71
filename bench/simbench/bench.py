"""The bench: built launchers and stand-ins, the templates, and machines made from them."""
from __future__ import annotations

from pathlib import Path

from .machine import Kind, Machine
from .template import ensure_template, timing
from .wine import host_runs_32bit


class Bench:
    def __init__(self, build: Path):
        self.build = Path(build).resolve()
        self.standins = {64: self.build / "bench" / "standins", 32: self.build / "bench32" / "standins"}
        self.interpreter = self.build / "interpreter"
        self._templates: dict[str, tuple[Path, dict]] = {}

    def template_dir(self, arch: str = "win64") -> Path:
        return self.build / "bench" / f"template-{arch}"

    def template(self, arch: str = "win64", log=print) -> tuple[Path, dict]:
        """The template prefix of `arch` and what it holds."""
        if arch not in self._templates:
            self._templates[arch] = ensure_template(self.template_dir(arch), arch, self.standins,
                                                    self.interpreter, log=log)
        return self._templates[arch]

    def arch_for(self, kind: Kind) -> str:
        """A 32-bit Windows is its own template where the host runs 32-bit programs;
        otherwise the 64-bit machine imitates it through its environment."""
        return "win32" if kind.bits == 32 and kind.view == "real" and host_runs_32bit() else "win64"

    def launcher(self, probe: bool = False, machine: Machine | None = None) -> Path:
        """DUV.exe as users get it where the host runs 32-bit programs (and, when
        a machine is named, the machine runs them); otherwise the same launcher
        source built as a 64-bit program (expected divergence: no 32-bit process,
        so no file-system redirection, in the machine)."""
        target = "duv_probe" if probe else "duv"
        if host_runs_32bit() and (machine is None or machine.real_32bit_view):
            return self.build / "shipping" / target / "DUV.exe"
        return self.build / "bench" / target / "DUV.exe"

    def tool(self, machine: Machine | None = None) -> Path:
        """DUVTool.exe, the tool the launcher carries, built as the launcher
        that machine would run is."""
        if host_runs_32bit() and (machine is None or machine.real_32bit_view):
            return self.build / "shipping" / "tool" / "DUVTool.exe"
        return self.build / "bench" / "tool" / "DUVTool.exe"

    def machine(self, root: Path, kind: Kind | None = None, seed=None) -> Machine:
        kind = kind or Kind()
        arch = self.arch_for(kind)
        prefix, meta = self.template(arch)
        measured = timing(self.template_dir(arch))
        if "start64" not in measured:
            # A 32-bit Windows has no 64-bit half: its 32-bit starts are set
            # against the 64-bit start of this host's 64-bit template.
            self.template("win64")
            measured["start64"] = timing(self.template_dir("win64")).get("start64")
        m = Machine.create(root, prefix, kind, meta, measured)
        if seed:
            seed(m)
        return m
