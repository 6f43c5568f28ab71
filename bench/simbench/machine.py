"""One simulated machine: a copy of the template, seeded, run, examined."""
from __future__ import annotations

import json
import os
import shutil
import subprocess
import tempfile
import time
from dataclasses import asdict, dataclass, field
from pathlib import Path, PureWindowsPath

from . import reg
from .wine import check_isolated, env_for, loader, pinned, wineserver

# Windows versions as Wine names them; "xp" is a system the script does not know.
VERSIONS = {"vista": "vista", "7": "win7", "8": "win8", "8.1": "win81", "10": "win10",
            "xp": "winxp64"}

# Folders of the template whose files never change in a run: hard links instead
# of copies keep a new machine cheap. Anything written in place lives elsewhere.
_LINKABLE_SUFFIXES = {".dll", ".exe", ".sys", ".drv", ".nls", ".acm", ".cpl", ".ocx",
                      ".tlb", ".ax", ".com", ".ds", ".msstyles", ".mui", ".ttf", ".fon"}


@dataclass
class Kind:
    """What kind of Windows PC the machine imitates."""
    bits: int = 64                  # 32 or 64
    version: str = "10"             # a key of VERSIONS
    safe_mode: bool = False         # the variable Windows sets in safe mode
    profiles: tuple = ("Public",)   # extra folders under C:\users besides the user's own
    hob: bool = False               # companion tool C:\HOB\HOB.exe present
    hob_progs: bool = True          # ... with its folder C:\HOB\Progs
    shell: bool = True              # a running shell when the run starts
    user: str = "root"              # the running user's profile folder (Wine's user)
    interpreter: str = "wine10"     # "wine8": Wine's own cmd, to show a divergence on purpose
    codepage: int = 437             # OEM code page, and the console's when a run starts
    # "real": the 32-bit launcher and its interpreter run as 32-bit programs where
    # the host runs them (the 32-bit lane: SysWOW64, Sysnative, the registry's
    # 32-bit view). "imitated": a 64-bit interpreter with the 32-bit view's
    # variables, for what the view cannot change; much cheaper where 32-bit
    # programs are emulated.
    view: str = "real"
    # The running user's folders moved elsewhere, as a cloud backup or a
    # company's redirection moves them: (value name of the user's shell
    # folders, C: path) pairs, "Desktop", "Personal" (Documents), "Start Menu",
    # "Programs", "Startup", "AppData", "Local AppData". Each folder is made.
    moved: tuple = ()

    def label(self) -> str:
        return f"win{self.version}-{self.bits}{'-safe' if self.safe_mode else ''}"


@dataclass
class RunResult:
    returncode: int | None
    stdout: str
    stderr: str
    seconds: float


def _copy_tree(src: Path, dst: Path) -> None:
    def copy(s, d):
        if Path(s).suffix.lower() in _LINKABLE_SUFFIXES and "drivers" not in Path(s).parts:
            os.link(s, d)
        else:
            shutil.copy2(s, d)
    shutil.copytree(src, dst, symlinks=True, copy_function=copy)


class Machine:
    """A machine in folder `root` (prefix in root/prefix)."""

    def __init__(self, root: Path):
        self.root = Path(root).resolve()
        self.prefix = self.root / "prefix"
        self.drive = self.prefix / "drive_c"
        meta = self.root / "machine.json"
        saved = json.loads(meta.read_text()) if meta.exists() else {}
        self.kind = Kind(**saved.get("kind", {}))
        self.env: dict = saved.get("env", {})
        # What the template holds: its architecture, whether it has the 32-bit
        # half, which interpreter.
        self.template: dict = saved.get("template", {"arch": "win64", "wow64": False,
                                                     "interpreter": "wine8"})
        self.loader = loader(self.template["arch"])
        # What a process start cost on this host when the template was made.
        self.timing: dict = saved.get("timing", {})
        self._kept_up = False
        self._background: list = []

    # --- making ---------------------------------------------------------------------
    @classmethod
    def create(cls, root: Path, template: Path, kind: Kind | None = None,
               meta: dict | None = None, timing: dict | None = None) -> "Machine":
        root = Path(root)
        kind = kind or Kind()
        if root.exists():
            stop_prefix(root.resolve() / "prefix")
            shutil.rmtree(root)
        root.mkdir(parents=True)
        _copy_tree(template, root / "prefix")
        m = cls(root)
        m.kind = kind
        if meta:
            m.template = {k: meta[k] for k in ("arch", "wow64", "interpreter")}
            m.loader = loader(m.template["arch"])
        m.timing = dict(timing or {})
        m._apply_kind()
        m._save()
        check_isolated(m.prefix)
        return m

    def _save(self) -> None:
        (self.root / "machine.json").write_text(json.dumps(
            {"kind": asdict(self.kind), "env": self.env, "template": self.template,
             "timing": self.timing}, indent=1))

    # --- what the machine is -------------------------------------------------------
    @property
    def real_32bit_view(self) -> bool:
        """Whether a 32-bit program here sees what it sees on that Windows: the
        32-bit half of a 64-bit Windows, or a 32-bit Windows of its own."""
        return self._redirected() or self.template["arch"] == "win32"

    @property
    def cmd(self) -> str:
        """The interpreter that the 32-bit launcher gets, as the bench starts it:
        on a 64-bit Windows the 32-bit one in SysWOW64."""
        if self._redirected():
            return "C:\\windows\\syswow64\\cmd.exe"
        return "C:\\windows\\system32\\cmd.exe"

    # The 32-bit interpreter of a 64-bit Windows names the 64-bit system folder
    # Sysnative, and sees SysWOW64 as System32.
    _SEEN = (("c:\\windows\\system32\\", "C:\\Windows\\SysWOW64\\"),
             ("c:\\windows\\sysnative\\", "C:\\Windows\\System32\\"))

    def _redirected(self) -> bool:
        return self.kind.bits == 64 and self.template["wow64"] and self.kind.view == "real"

    def host_path(self, seen: str) -> str:
        """Where a path, as the script's interpreter names it, lies on the machine."""
        if self._redirected():
            for alias, real in self._SEEN:
                if seen.lower().startswith(alias):
                    return real + seen[len(alias):]
        return seen

    def seen_path(self, win: str) -> str:
        """How the script's interpreter names a path of the machine (the 64-bit
        System32 of a 64-bit Windows as Sysnative)."""
        if self._redirected() and win.lower().startswith("c:\\windows\\system32\\"):
            return "C:\\Windows\\Sysnative\\" + win[len("C:\\Windows\\System32\\"):]
        return win

    @property
    def patience(self) -> float:
        """How many times longer than on a host that runs 32-bit programs natively
        anything may take here: the cost of a 32-bit process start over that of a
        64-bit one, as measured when the template was made (1 where the machine
        runs no 32-bit programs, or nothing was measured)."""
        s32, s64 = self.timing.get("start32"), self.timing.get("start64")
        if not (s32 and s64) or not self.real_32bit_view:
            return 1.0
        return min(self.MOST_PATIENCE, max(1.0, s32 / s64))

    # A whole run is far from all process starts: emulated, the 32-bit complete
    # run takes about three times as long, where one start takes six. A wait is
    # stretched by no more than that, so that a program that hangs fails its test
    # within the hour instead of holding the suite for the rest of it.
    MOST_PATIENCE = 3.0

    @property
    def interpreter(self) -> str:
        """Which command interpreter runs the script: "wine10" or "wine8"."""
        return "wine8" if self.kind.interpreter == "wine8" else self.template["interpreter"]

    def _apply_kind(self) -> None:
        k = self.kind
        if k.user != "root":
            # Wine names the running user's profile after the user; made here from
            # the template's profile, real folders only, before Wine sees it.
            src = self.drive / "users" / "root"
            dst = self.drive / "users" / k.user
            if not dst.exists():
                shutil.copytree(src, dst, symlinks=True)
            self.env.update({"USER": k.user, "LOGNAME": k.user})
        reg.append(self.prefix / "user.reg", "Software\\Wine", {"Version": VERSIONS[k.version]})
        if k.interpreter == "wine8":
            reg.append(self.prefix / "user.reg", "Software\\Wine\\DllOverrides", {"cmd.exe": "builtin"})
        arch = {}
        if self.template["arch"] == "win64" and not self._redirected():
            # No 32-bit program runs here (the host runs none, or the machine is of
            # the imitated view; expected divergence): the launcher's
            # interpreter is a 64-bit one. What a 32-bit program's interpreter sees
            # (x86, and on 64-bit Windows PROCESSOR_ARCHITEW6432) comes from the
            # machine's registry environment, whose values win over Wine's own.
            arch = {"PROCESSOR_ARCHITECTURE": "x86"}
            if k.bits == 64:
                arch["PROCESSOR_ARCHITEW6432"] = "AMD64"
            else:
                # A 32-bit Windows has one program folder.
                p = self.drive / "Program Files (x86)"
                if p.exists():
                    shutil.rmtree(p)
        # Windows keeps the user's temporary folder in local application data.
        temp = f"C:\\users\\{k.user}\\AppData\\Local\\Temp"
        self.path(temp).mkdir(parents=True, exist_ok=True)
        reg.append(self.prefix / "user.reg", "Environment", {**arch, "TEMP": temp, "TMP": temp})
        if k.safe_mode:
            self.env["SAFEBOOT_OPTION"] = "Minimal"
        if k.moved:
            for _, where in k.moved:
                self.path(where).mkdir(parents=True, exist_ok=True)
            folders = dict(k.moved)
            explorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
            reg.append(self.prefix / "user.reg", explorer + "User Shell Folders", folders)
            reg.append(self.prefix / "user.reg", explorer + "Shell Folders", folders)
        # Windows takes its OEM (console) and ANSI code pages from these values.
        # Wine 8 takes them from the Unix locale and reads no such value: a 936
        # machine also needs the Chinese locale in the environment of its
        # programs. The console's code page at the start of a run is kept where
        # the chcp stand-in reads it when there is no real console.
        reg.append(self.prefix / "system.reg", "System\\CurrentControlSet\\Control\\Nls\\CodePage",
                   {"OEMCP": str(k.codepage), "ACP": "936" if k.codepage == 936 else "1252"})
        self.put("C:\\SimBench\\console-codepage.txt", f"{k.codepage}\r\n")
        for name in k.profiles:
            base = self.path(f"C:\\users\\{name}")
            base.mkdir(parents=True, exist_ok=True)
            if name.lower() != "public":
                for sub in ("Local", "LocalLow", "Roaming"):
                    self.path(f"C:\\users\\{name}\\AppData\\{sub}").mkdir(parents=True, exist_ok=True)
        if k.hob:
            self.path("C:\\HOB").mkdir(exist_ok=True)
            shutil.copy2(self.drive / "windows" / "simbench-recorder.exe", self.path("C:\\HOB\\HOB.exe"))
            if k.hob_progs:
                self.path("C:\\HOB\\Progs").mkdir(exist_ok=True)

    # --- paths and seeding ----------------------------------------------------------
    def path(self, win: str) -> Path:
        """Host path of a C: path, matching existing names without regard to case
        as Windows does, so a seed never makes a second folder of another case."""
        pw = PureWindowsPath(win)
        if pw.drive.lower() != "c:":
            raise ValueError(f"{win}: the machine has drive C: only")
        cur = self.drive
        for part in pw.parts[1:]:
            found = None
            if cur.is_dir():
                for entry in os.listdir(cur):
                    if entry.lower() == part.lower():
                        found = entry
                        break
            cur = cur / (found or part)
        return cur

    def put(self, win: str, data: bytes | str = b"") -> Path:
        p = self.path(win)
        p.parent.mkdir(parents=True, exist_ok=True)
        p.write_bytes(data.encode("utf-8") if isinstance(data, str) else data)
        return p

    def mkdir(self, win: str) -> Path:
        p = self.path(win)
        p.mkdir(parents=True, exist_ok=True)
        return p

    def exists(self, win: str) -> bool:
        return self.path(win).exists()

    def read(self, win: str, encoding: str = "cp1252") -> str:
        """A text file of the machine; one that begins with a UTF-8 byte order
        mark (the removal record, the quarantine's lists) is read as UTF-8."""
        data = self.path(win).read_bytes()
        if data.startswith(b"\xef\xbb\xbf"):
            return data[3:].decode("utf-8", "replace")
        return data.decode(encoding, "replace")

    def settings(self, **values) -> None:
        """Bench settings read by the stand-ins (key with dots written as __)."""
        lines = [f"{k.replace('__', '.')}={v}" for k, v in values.items()]
        p = self.put("C:\\SimBench\\settings.txt", "\r\n".join(lines) + "\r\n")
        return p

    def install_launcher(self, exe: Path, win: str | None = None) -> str:
        win = win or f"C:\\users\\{self.kind.user}\\Downloads\\DUV.exe"
        p = self.path(win)
        p.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(exe, p)
        return win

    # --- running --------------------------------------------------------------------
    def _env(self, extra: dict | None = None) -> dict:
        env = dict(self.env)
        env.update(extra or {})
        return env_for(self.prefix, env)

    def _cwd(self, win_cwd: str) -> Path:
        p = self.path(win_cwd)
        p.mkdir(parents=True, exist_ok=True)
        return p

    def _loader_for(self, program: str) -> tuple[str, dict]:
        """The Wine loader for a program, and what it needs in its environment: a
        32-bit program of a 64-bit machine goes to the 32-bit loader itself, so
        that nothing stands between it and the bench (the 64-bit loader would hand
        it over through a start.exe of its own, which the script's sweep over all
        processes then ends). Started so, Wine gives it the variables of a 32-bit
        program on 64-bit Windows (PROCESSOR_ARCHITECTURE=x86 with
        PROCESSOR_ARCHITEW6432) when the host's environment names x86."""
        if self.template["wow64"] and ":" in program:
            p = self.path(program)
            try:
                with open(p, "rb") as f:
                    head = f.read(4096)
                pe = int.from_bytes(head[0x3c:0x40], "little")
                if head[pe:pe + 4] == b"PE\0\0" and head[pe + 4:pe + 6] == b"\x4c\x01":
                    return str(loader("win32")), {"PROCESSOR_ARCHITECTURE": "x86"}
            except OSError:
                pass
        return str(self.loader), {}

    def start(self, *argv: str, env: dict | None = None, cwd: str = "C:\\",
              stdin=subprocess.DEVNULL) -> subprocess.Popen:
        """Start a Windows program in the machine and return at once."""
        check_isolated(self.prefix)
        wine, arch = self._loader_for(argv[0])
        p = subprocess.Popen(pinned([wine, *argv]), env=self._env({**arch, **(env or {})}), cwd=self._cwd(cwd),
                             stdin=stdin, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL, start_new_session=True)
        self._background.append(p)
        return p

    def run(self, *argv: str, input: str | bytes | None = None, env: dict | None = None,
            cwd: str = "C:\\", timeout: float = 600) -> RunResult:
        """Run a Windows program as a user would, and wait until it ends. Output goes
        through files: programs it starts with `start` keep its handles open."""
        check_isolated(self.prefix)
        data = input.encode("cp1252") if isinstance(input, str) else input
        t0 = time.monotonic()
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err, \
                tempfile.TemporaryFile() as inp:
            if data is not None:
                inp.write(data)
                inp.seek(0)
            wine, arch = self._loader_for(argv[0])
            p = subprocess.Popen(pinned([wine, *argv]), env=self._env({**arch, **(env or {})}), cwd=self._cwd(cwd),
                                 stdin=inp if data is not None else subprocess.DEVNULL,
                                 stdout=out, stderr=err, start_new_session=True)
            limit = timeout * self.patience
            try:
                p.wait(timeout=limit)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
                raise TimeoutError(f"{' '.join(argv)} still ran after {limit:.0f} s "
                                   f"({timeout:.0f} s{self._scaled()}); the machine's programs then: "
                                   + "; ".join(self.host_processes())) from None
            out.seek(0)
            err.seek(0)
            return RunResult(p.returncode, out.read().decode("cp1252", "replace"),
                             err.read().decode("cp1252", "replace"), time.monotonic() - t0)

    def keep_up(self) -> None:
        """Start the machine's Wine server to stay until the machine is stopped.
        A server ends a few seconds after its last program, and a program that
        starts just then fails before it runs ("wine client error: recvmsg:
        Connection reset by peer", or exit code 1 with nothing printed; each
        seen about once a suite): a fixture that runs one short program after
        another keeps its machine's server up. Call it before the machine's
        first program (a running server keeps its own lifetime); a boot that
        stops the machine to try again starts it so again."""
        check_isolated(self.prefix)
        self._kept_up = True
        wineserver(self.prefix, "-p")

    def _host_pids(self) -> list[int]:
        return running_machines(self.root.parent).get(self.prefix, [])

    def host_processes(self) -> list[str]:
        """The machine's programs as the host sees them: the Windows program
        each runs, its state, and the CPU seconds it has used (a program that
        waits has a few; one that spins, nearly all its life)."""
        found = []
        for pid in self._host_pids():
            d = Path("/proc") / str(pid)
            try:
                args = (d / "cmdline").read_bytes().decode("utf-8", "replace").split("\0")
                stat = (d / "stat").read_text().rsplit(")", 1)[1].split()
            except OSError:
                continue
            program = next((a for a in args if a[1:3] == ":\\" or a.lower().endswith(".exe")), args[0])
            cpu = (int(stat[11]) + int(stat[12])) / os.sysconf("SC_CLK_TCK")
            found.append(f"{program.rsplit(chr(92), 1)[-1].rsplit('/', 1)[-1]} [{stat[0]}, {cpu:.0f} s CPU]")
        return sorted(found)

    # What runs on every machine once Windows has started: its service manager
    # (which services it then starts depends on the machine's seed).
    SERVICES = ("services.exe",)

    def boot(self, tries: int = 3, hung_tries: int = 6) -> None:
        """Bring the machine up as a user finds it: Windows' services started and
        settled, and the shell running where the kind has one. A run then never
        races the machine's own start-up (which ends every process it does not
        know). Where 32-bit programs are emulated, qemu-user sometimes ends one of
        Wine's programs as it starts (an uncaught SIGSEGV), the service manager
        among them: a machine that did not come up whole is stopped and booted
        again, `tries` times at most. A start-up that hung is known within STALL
        seconds and counts apart: up to `hung_tries` of them (on a loaded emulated
        host three hung starts in a row of one machine were seen)."""
        failed = hung = 0
        while True:
            problem = self._boot_once()
            if not problem:
                return
            if problem.startswith(self.HUNG):
                hung += 1
            else:
                failed += 1
            if failed >= tries and problem == "not running: services.exe":
                # As a PC whose services failed to start: the run goes on.
                return
            self.stop()
            if failed >= tries or hung >= hung_tries:
                raise RuntimeError(f"the machine did not boot in {failed + hung} tries ({hung} hung): {problem}")
            if self._kept_up:
                self.keep_up()

    def _boot_once(self) -> str:
        """Boots once; "" when the machine came up whole, else what was missing."""
        want = set(self.SERVICES)
        try:
            # Under load an emulated start can take minutes. A start that failed
            # is known sooner: the shell's process is gone before it wrote its
            # line, or Windows' start-up (wineboot) ended and the shell, which
            # waits for it, still has not written it.
            if self.kind.shell:
                shells = self.journal_tools().count("explorer")
                shell = self.start("C:\\windows\\explorer.exe")
                want.add("explorer.exe")
                seen = {"booting": False, "ended": None}
                stalled = self._stall_watch()

                def shell_started():
                    if self.journal_tools().count("explorer") > shells:
                        return "started"
                    if shell.poll() is not None:
                        return f"the shell ended as it started (exit code {shell.returncode})"
                    if "wineboot.exe" in self._running():
                        seen["booting"] = True
                    elif seen["booting"]:
                        seen["ended"] = seen["ended"] or time.monotonic()
                        if time.monotonic() - seen["ended"] > 20 * self.patience:
                            return "Windows' start-up ended and the shell never came up"
                    return stalled()
                outcome = self.wait_for(shell_started, 120, "the shell to start", step=0.5)
                if outcome != "started":
                    return outcome
            else:
                self.run(self.cmd, "/c", "exit", timeout=120)
            # A program's start waits until Windows' start-up (wineboot, which
            # starts the services) is under way; once that has ended, what runs
            # is what the machine has.
            stalled = self._stall_watch()
            outcome = self.wait_for(lambda: "started" if "wineboot.exe" not in self._running() else stalled(), 120,
                                    "Windows to finish starting", step=0.5)
            if outcome != "started":
                return outcome
        except TimeoutError as e:
            return str(e)
        missing = want - self._running()
        return f"not running: {', '.join(sorted(missing))}" if missing else ""

    def _running(self) -> set[str]:
        return {p.split(" [", 1)[0].lower() for p in self.host_processes()}

    # Emulated, a start-up sometimes hangs for good: every program of the
    # machine asleep (wineboot among them), only the Wine server's timers
    # ticking. A start-up that is merely slow keeps some program busy; one in
    # which none but the server used the processor for this long is over.
    STALL = 60
    HUNG = "Windows' start-up hung"

    def _stall_watch(self):
        """A check to call while Windows starts: what went wrong once no program
        of the machine but its Wine server used the processor for STALL
        seconds, else None."""
        seen = {"ticks": None, "since": time.monotonic()}

        def stalled():
            ticks = []
            for pid in self._host_pids():
                try:
                    cmd = (Path("/proc") / str(pid) / "cmdline").read_bytes()
                    stat = (Path("/proc") / str(pid) / "stat").read_text().rsplit(")", 1)[1].split()
                except OSError:
                    continue
                if b"wineserver" not in cmd.split(b"\0", 1)[0]:
                    ticks.append((pid, int(stat[11]) + int(stat[12])))
            ticks.sort()
            if ticks != seen["ticks"]:
                seen["ticks"], seen["since"] = ticks, time.monotonic()
                return None
            if time.monotonic() - seen["since"] > self.STALL:
                return f"{self.HUNG}: no program of the machine used the processor for {self.STALL} s"
            return None
        return stalled

    def stop(self) -> list[str]:
        """End every program of the machine, also one that never reached its
        Wine server (a start that hung under emulation), and one that started
        while the others were being ended. Returns what still runs after
        (nothing, unless a process cannot be killed), as host_processes."""
        stop_prefix(self.prefix)
        for p in self._background:
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        self._background.clear()
        return self.host_processes()

    def wait_for(self, cond, timeout: float, what: str, step: float = 0.1):
        """Wait until cond() is true, for at most `timeout` seconds as a host that
        runs 32-bit programs natively would need, scaled by this host's patience."""
        limit = timeout * self.patience
        t0 = time.monotonic()
        while time.monotonic() < t0 + limit:
            v = cond()
            if v:
                return v
            time.sleep(step)
        raise TimeoutError(f"timed out waiting for {what}: waited {time.monotonic() - t0:.0f} s "
                           f"({timeout:.0f} s{self._scaled()})")

    def _scaled(self) -> str:
        if self.patience == 1.0:
            return ""
        return (f" x {self.patience:.1f}: a 32-bit process start took {self.timing['start32']:.2f} s "
                f"here against {self.timing['start64']:.2f} s for a 64-bit one")

    # --- observing ------------------------------------------------------------------
    def journal(self) -> list[tuple[str, str]]:
        p = self.path("C:\\SimBench\\journal.txt")
        if not p.exists():
            return []
        rows = []
        for line in p.read_bytes().decode("utf-8", "replace").splitlines():
            tool, _, cmdline = line.partition("\t")
            rows.append((tool, cmdline))
        return rows

    def journal_tools(self) -> list[str]:
        return [t for t, _ in self.journal()]

    def processes(self) -> list[tuple[str, int]]:
        """(image name, process number) of every running process. A listing
        that failed (its start ended before it ran: exit code 1, nothing
        printed, seen once in a whole suite) is taken again, once; one that
        fails again is an error, never an empty list."""
        for _ in range(2):
            r = self.run("C:\\windows\\system32\\tasklist.exe", "/fo", "csv", "/nh", timeout=60)
            rows = []
            for line in r.stdout.splitlines():
                cells = [c.strip('"') for c in line.strip().split('","')]
                if len(cells) >= 2 and cells[1].strip('"').isdigit():
                    rows.append((cells[0], int(cells[1].strip('"'))))
            if r.returncode == 0 and rows:
                return rows
        raise RuntimeError(f"the machine's process list could not be read: {r}; "
                           f"its programs then: {'; '.join(self.host_processes())}")

    def reg_query(self, key: str, value: str) -> str | None:
        r = self.run("C:\\windows\\system32\\reg.exe", "query", key, "/v", value, timeout=60)
        for line in r.stdout.splitlines():
            parts = line.split()
            if parts and parts[0].lower() == value.lower() and len(parts) >= 3:
                return parts[-1]
        return None

    def snapshot(self) -> dict:
        snap = {}
        skip = self.drive / "SimBench"
        for root, dirs, files in os.walk(self.drive):
            r = Path(root)
            if r == skip:
                dirs[:] = []
                continue
            sub = r.relative_to(self.drive)
            rel = "C:\\" if sub == Path(".") else "C:\\" + str(sub).replace("/", "\\")
            for d in dirs:
                snap[_join(rel, d)] = ("dir", 0, 0)
            for f in files:
                st = (r / f).lstat()
                snap[_join(rel, f)] = ("file", st.st_size, st.st_mtime_ns)
        return snap


def _ancestors() -> set[int]:
    """This process and those that started it (never ended as a machine's)."""
    found, pid = set(), os.getpid()
    while pid > 1 and pid not in found:
        found.add(pid)
        try:
            pid = int((Path("/proc") / str(pid) / "stat").read_text().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            break
    return found


def _inside(path: str, folder: str) -> bool:
    return path == folder or path.startswith(folder.rstrip("/") + "/")


def running_machines(under: Path) -> dict[Path, list[int]]:
    """The host processes of every machine whose folder lies under `under`,
    by the machine's prefix: a process is a machine's when its WINEPREFIX
    names the machine's prefix (every program a machine starts inherits it,
    its Wine server too). The bench starts each program in a session of its
    own, without a terminal: a process that has one was started by hand from
    a developer's shell, and is theirs to end. (A working folder inside a
    machine is no sign: a developer's shell looking at a failed test's
    machine has one.)"""
    under = os.path.realpath(under)
    mine = _ancestors()
    found: dict[Path, list[int]] = {}
    for d in Path("/proc").iterdir():
        if not d.name.isdigit() or int(d.name) in mine:
            continue
        try:
            for var in (d / "environ").read_bytes().split(b"\0"):
                if var.startswith(b"WINEPREFIX="):
                    value = os.fsdecode(var[len(b"WINEPREFIX="):])
                    if _inside(value, under) and value != under and \
                            int((d / "stat").read_text().rsplit(")", 1)[1].split()[4]) == 0:
                        found.setdefault(Path(value), []).append(int(d.name))
                    break
        except (OSError, ValueError, IndexError):
            continue
    return found


def stop_prefix(prefix: Path, rounds: int = 20) -> list[int]:
    """End every host process of the machine whose prefix is `prefix`: its Wine
    server told to end its programs, then whatever is left killed, round after
    round while something is (a program that was starting as the others ended).
    Returns the ids still running at the end (none, unless a process cannot be
    killed)."""
    prefix = Path(prefix)
    under = prefix.parent.parent
    if running_machines(under).get(prefix) and prefix.is_dir():
        wineserver(prefix, "-k", timeout=60)
    left: list[int] = []
    for _ in range(rounds):
        left = running_machines(under).get(prefix, [])
        if not left:
            break
        for pid in left:
            try:
                os.kill(pid, 9)
            except OSError:
                pass
        time.sleep(0.1)
    return left


def _join(parent: str, name: str) -> str:
    return parent + name if parent.endswith("\\") else parent + "\\" + name


@dataclass
class Diff:
    added: list = field(default_factory=list)
    removed: list = field(default_factory=list)
    changed: list = field(default_factory=list)

    @staticmethod
    def of(before: dict, after: dict) -> "Diff":
        d = Diff()
        for k in sorted(after.keys() - before.keys(), key=str.lower):
            d.added.append(k)
        for k in sorted(before.keys() - after.keys(), key=str.lower):
            d.removed.append(k)
        for k in sorted(before.keys() & after.keys(), key=str.lower):
            if before[k] != after[k] and before[k][0] == "file":
                d.changed.append(k)
        return d

    def under(self, win: str) -> "Diff":
        w = win.lower().rstrip("\\") + "\\"
        keep = lambda xs: [x for x in xs if x.lower().startswith(w) or x.lower() == w[:-1]]
        return Diff(keep(self.added), keep(self.removed), keep(self.changed))

    def report(self, limit: int = 40) -> str:
        out = []
        for sign, items in (("-", self.removed), ("+", self.added), ("~", self.changed)):
            for x in items[:limit]:
                out.append(f"  {sign} {x}")
            if len(items) > limit:
                out.append(f"  {sign} ... and {len(items) - limit} more")
        return "\n".join(out)
