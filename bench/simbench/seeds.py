"""Seeds: what a machine holds before a run. Each seed is a function of a machine."""
from __future__ import annotations

from .browsers import browsers as browser_data
from .machine import Machine
from . import reg
from .seeding import add_services, register_services, start_programs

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
    repairs(m)
    shortcuts(m)


# What the repair of a run puts right on the demo PC.
HOSTS_HIJACKED = (b"# Copyright (c) 1993-2009 Microsoft Corp.\r\n127.0.0.1       localhost\r\n"
                  b"203.0.113.7 www.google.com\r\n203.0.113.7 www.bing.com\r\n"
                  b"0.0.0.0 update.microsoft.com\r\n")
HOSTS_RESET = b"127.0.0.1 localhost \r\n::1 localhost \r\n"
WRONG_START_TYPES = {           # service: a start type the run sets back
    "wuauserv": 4, "BITS": 3, "Spooler": 4, "Winmgmt": 3, "Schedule": 4,   # Wine's own services
    "Dnscache": 4, "MpsSvc": 4, "WinDefend": 4, "wscsvc": 4,               # registered here
    "RemoteRegistry": 2, "SharedAccess": 2, "TermService": 2,
}
INTERNET_SETTINGS = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"
IE_MAIN = "Software\\Microsoft\\Internet Explorer\\Main"
HIJACKED_START_PAGE = "http://search.example/?src=toolbar"
DNS_INTERFACE = "System\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\{6B1D7A3E-2C4F-4E55-9A0B-3F0D2E8C7A11}"
UPDATE_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate"
PREFETCH = ("C:\\Windows\\Prefetch\\OPTIMIZERPRO.EXE-1A2B3C4D.pf", "C:\\Windows\\Prefetch\\CMD.EXE-4A81B364.pf",
            "C:\\Windows\\Prefetch\\Layout.ini")
PREFETCH_KEPT = ("C:\\Windows\\Prefetch\\ReadyBoot\\Trace1.fx",)
UPDATE_STORE = ("C:\\Windows\\SoftwareDistribution\\ReportingEvents.log",
                "C:\\Windows\\SoftwareDistribution\\AuthCabs.cab")
UPDATE_STORE_KEPT = ("C:\\Windows\\SoftwareDistribution\\Download\\a1b2c3\\update.cab",
                     "C:\\Windows\\SoftwareDistribution\\DataStore\\DataStore.edb")


def repairs(m: Machine) -> None:
    """A hijacked hosts file and DNS server, services with wrong start types, a
    proxy switched on and a start page set by a toolbar, Internet Explorer's
    cache, a full prefetch folder and update store, and the update client's
    PingID. Registry values go into the stopped machine's files."""
    m.put("C:\\windows\\system32\\drivers\\etc\\hosts", HOSTS_HIJACKED)
    register_services(m, WRONG_START_TYPES)
    reg.append(m.prefix / "system.reg", DNS_INTERFACE, {"EnableDHCP": 0, "NameServer": "203.0.113.53"})
    reg.append(m.prefix / "system.reg", UPDATE_KEY, {"PingID": "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}",
                                                     "SusClientId": "kept"})
    reg.append(m.prefix / "user.reg", INTERNET_SETTINGS, {"ProxyEnable": 1, "ProxyServer": "127.0.0.1:8877"})
    reg.append(m.prefix / "user.reg", IE_MAIN, {"Start Page": HIJACKED_START_PAGE})
    for p in PREFETCH + PREFETCH_KEPT + UPDATE_STORE + UPDATE_STORE_KEPT:
        m.put(p, b"x")
    cache = f"C:\\users\\{m.kind.user}\\AppData\\Local\\Microsoft\\Windows\\INetCache\\IE\\ABCD1234\\ad[1].js"
    m.put(cache, b"x")


def shortcuts(m: Machine) -> None:
    """Unwanted shortcuts, program groups and stray files where Phases 3 and 4
    look, next to wanted ones."""
    user = f"C:\\users\\{m.kind.user}"
    roaming = f"{user}\\AppData\\Roaming"
    programs = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"
    quick = f"{roaming}\\Microsoft\\Internet Explorer\\Quick Launch"
    unwanted = [
        "C:\\{8F2A6C1E-4B3D-4E5F-9A7B-0C1D2E3F4A5B}\\setup.exe", "C:\\install-log.txt",
        "C:\\Qoobox\\Quarantine\\x.vir",
        "C:\\Users\\Public\\Desktop\\Speed Cleaner.lnk", "C:\\Users\\Public\\Desktop\\3D BubbleSound.lnk",
        f"{user}\\Desktop\\RegCure Pro.lnk", f"{user}\\Desktop\\MOBOGENIE.URL",
        f"{programs}\\Wajam\\Uninstall Wajam.lnk", f"{programs}\\OptimizerPro.lnk",
        f"{roaming}\\Microsoft\\Windows\\Start Menu\\Programs\\ParetoLogic\\PC Health Advisor.lnk",
        f"{roaming}\\Microsoft\\Windows\\Start Menu\\Programs\\YourFile Downloader.lnk",
        f"{user}\\Search The Web.url", f"{quick}\\KNCTR.lnk", f"{quick}\\Crossbrowse.lnk",
        f"{quick}\\User Pinned\\Taskbar\\Search.lnk",
        f"{user}\\Documents\\Super Optimizer\\settings.ini", "C:\\SearchProtect\\bin\\cltmng.exe",
        "C:\\ProgramData\\pclunst.exe",
    ]
    wanted = [
        "C:\\Users\\Public\\Desktop\\VLC media player.lnk", f"{user}\\Desktop\\Budget 2024.xlsx",
        f"{user}\\Desktop\\Firefox.lnk", f"{programs}\\Accessories\\Notepad.lnk",
        f"{roaming}\\Microsoft\\Windows\\Start Menu\\Programs\\LibreOffice.lnk",
        f"{quick}\\Show desktop.lnk", f"{quick}\\User Pinned\\Taskbar\\File Explorer.lnk",
        f"{user}\\Documents\\Tax\\return.pdf", "C:\\Data\\{notes}\\todo.txt",
    ]
    for path in unwanted:
        m.put(path, b"unwanted")
    for path in wanted:
        m.put(path, CANARY)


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
