"""Seeds: what a machine holds before a run. Each seed is a function of a machine."""
from __future__ import annotations

from .browsers import browsers as browser_data
from .machine import Machine
from .seeding import add_services, start_programs

CANARY = b"keep me\r\n"


def demo(m: Machine) -> None:
    """A family PC with a few unwanted programs next to wanted ones."""
    for user in [m.kind.user] + [p for p in m.kind.profiles if p.lower() != "public"]:
        home = f"C:\\users\\{user}"
        m.put(f"{home}\\Documents\\letter.txt", CANARY)
        m.put(f"{home}\\AppData\\Local\\Temp\\setup-4711.tmp", b"left by an installer")
        m.put(f"{home}\\AppData\\Roaming\\LightSpeedPC\\settings.ini", b"[ads]\r\non=1\r\n")
        m.put(f"{home}\\AppData\\Local\\Mozilla\\Firefox\\profiles.ini", CANARY)
    # unwanted
    m.put("C:\\Program Files\\OptimizerPro\\OptimizerPro.exe", b"MZ")
    m.put("C:\\Program Files (x86)\\SlimWare Utilities Inc\\DriverUpdate\\du.exe", b"MZ")
    m.put("C:\\ProgramData\\{5C2D3E4F-0000-4000-8000-1234567890AB}\\payload.dat", b"x")
    m.put("C:\\ProgramData\\relevantknowledge\\rlvknlg.exe", b"MZ")
    # wanted
    m.put("C:\\Program Files\\7-Zip\\7z.exe", CANARY)
    m.put("C:\\Program Files (x86)\\Mozilla Firefox\\firefox.exe", CANARY)
    m.put("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\7-Zip\\7-Zip File Manager.lnk", CANARY)


# Phase 2 of a run: what it ends, stops and empties on the demo PC.
PHASE2_PROGRAMS = (
    "C:\\Program Files\\OptimizerPro\\OptimizerPro.exe",     # known by name
    "C:\\Program Files\\Speed Cleaner\\Speed Cleaner.exe",
    "C:\\Program Files\\MaxComputer\\MaxComputerTray.exe",    # known by a pattern
    "C:\\Program Files\\Keeper\\Keeper.exe",                  # unknown: ended as any other
    "C:\\Program Files\\Photo Tools\\Photo Viewer.exe",       # unknown, a blank in its name
)
PHASE2_SERVICES = {  # name: (program, running)
    "TBSrv": ("C:\\windows\\system32\\wuauserv.exe", True),
    "Update Greener Web": ("C:\\windows\\system32\\termsv.exe", True),
    "qknfd": ("C:\\Program Files\\qk\\qknfd.exe", False),
    "clr_optimization_v4.0.30319_32": ("C:\\Windows\\Microsoft.NET\\mscorsvw.exe", False),
    # not in the catalogue
    "TBSrvHelper": ("C:\\windows\\system32\\winmgmt.exe", True),
    "clr_optimization_v4.0.30319_64": ("C:\\Windows\\Microsoft.NET\\mscorsvw.exe", False),
}


def phase2(m: Machine) -> None:
    """The demo PC with unwanted programs and services running and the places
    they start from filled: start-up entries, task files, temporary files.
    The machine is left up, its programs running."""
    demo(m)
    for user in [m.kind.user] + [p for p in m.kind.profiles if p.lower() != "public"]:
        home = f"C:\\users\\{user}"
        m.put(f"{home}\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\Speed Cleaner.lnk", b"L")
        m.put(f"{home}\\AppData\\Local\\Temp\\is-4711.tmp\\setup.exe", b"MZ")
        m.put(f"{home}\\AppData\\Local\\Vendor\\cache-01.tmp", b"x")
    m.put("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\OptimizerPro.lnk", b"L")
    m.put("C:\\Windows\\Tasks\\OptimizerPro Update.job", b"J")
    m.put("C:\\Windows\\System32\\Tasks\\Speed Cleaner Scan", b"<Task/>")
    m.put("C:\\Windows\\Temp\\dd_setup.log", b"x")
    m.put("C:\\Program Files\\qk\\qknfd.exe", b"MZ")
    start_programs(m, *PHASE2_PROGRAMS)
    add_services(m, PHASE2_SERVICES)


def browsers(m: Machine) -> None:
    """The demo PC with Chrome and Firefox data of the running user."""
    demo(m)
    browser_data(m)


SEEDS = {"demo": demo, "phase2": phase2, "browsers": browsers}
