"""Seeds: what a machine holds before a run. Each seed is a function of a machine."""
from __future__ import annotations

from .machine import Machine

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


SEEDS = {"demo": demo}
