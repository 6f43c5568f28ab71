"""Browser data of the running user, as Chrome and Firefox leave it, and a
host-side view of a folder tree that tells its content and DOS attributes.

The machine keeps the DOS attributes of its files where Wine keeps them: hidden
and system in the extended attribute user.DOSATTRIB (a hex number, as Wine
writes it: 0x2 hidden, 0x4 system), read-only as a file without write
permission. Seeds set them there; `attrib` in the machine reads them back.
"""
from __future__ import annotations

import hashlib
import os
import stat
from pathlib import Path

from .machine import Machine

HIDDEN, SYSTEM, READONLY = "H", "S", "R"
_XATTR = "user.DOSATTRIB"


def chrome_data(user: str) -> str:
    return f"C:\\users\\{user}\\AppData\\Local\\Google\\Chrome\\User Data"


def firefox_data(user: str) -> str:
    return f"C:\\users\\{user}\\AppData\\Roaming\\Mozilla\\Firefox"


def set_attributes(m: Machine, win: str, attrs: str) -> None:
    """Give a file or folder of the machine the DOS attributes in attrs (H, S, R;
    R on files only: Wine keeps no read-only folders)."""
    p = m.path(win)
    bits = (2 if HIDDEN in attrs else 0) | (4 if SYSTEM in attrs else 0)
    if bits:
        os.setxattr(p, _XATTR, f"0x{bits:x}".encode())
    if READONLY in attrs:
        if p.is_dir():
            raise ValueError(f"{win}: Wine keeps no read-only folders")
        p.chmod(p.stat().st_mode & ~0o222)


def attributes(p: Path) -> str:
    """The H, S and R attributes of a host path, as the machine sees them."""
    try:
        raw = os.getxattr(p, _XATTR)
    except OSError:
        raw = b""
    text = raw.split(b"\0")[0].decode("ascii", "replace")
    bits = int(text, 16) if text.lower().startswith("0x") else 0
    out = (HIDDEN if bits & 2 else "") + (SYSTEM if bits & 4 else "")
    if not p.is_dir() and not p.stat().st_mode & stat.S_IWUSR:
        out += READONLY
    return out


def tree(m: Machine, win: str) -> dict:
    """{relative path: ("dir", attributes) or ("file", sha256, attributes)} of
    everything below a folder of the machine; empty when it does not exist."""
    root = m.path(win)
    out = {}
    if not root.is_dir():
        return out
    for here, dirs, files in os.walk(root):
        rel = Path(here).relative_to(root)
        for d in dirs:
            out[str(rel / d).replace("/", "\\")] = ("dir", attributes(Path(here) / d))
        for f in files:
            p = Path(here) / f
            out[str(rel / f).replace("/", "\\")] = ("file", hashlib.sha256(p.read_bytes()).hexdigest(),
                                                    attributes(p))
    return {k.removeprefix(".\\"): v for k, v in out.items()}


def _put(m: Machine, win: str, data: bytes | str, attrs: str = "") -> None:
    m.put(win, data)
    if attrs:
        set_attributes(m, win, attrs)


def _dir(m: Machine, win: str, attrs: str = "") -> None:
    m.mkdir(win)
    if attrs:
        set_attributes(m, win, attrs)


def _bulk(m: Machine, folder: str, size: int) -> None:
    """size bytes of cache files (1 MB each, the last one shorter) in folder."""
    n = 0
    while size > 0:
        chunk = min(size, 1 << 20)
        m.put(f"{folder}\\f_{n:06x}", os.urandom(chunk))
        size -= chunk
        n += 1


# Files of the Firefox deletion set in each profile, and names that only begin
# like one of them (these stay).
FIREFOX_CLEANED = ("permissions.sqlite", "content-prefs.sqlite", "search.sqlite", "cookies.sqlite",
                   "webappsstore.sqlite", "cert8.db", "xulstore.json", "prefs.js", "user.js")
FIREFOX_LOOKALIKES = ("cookies.sqlite-wal", "prefs.js.bak", "user.json")
FIREFOX_PROFILES = ("k3x9a1b2.default-release", "n8f2c4d1.default")
CHROME_KEPT = ("Bookmarks", "Login Data", "History")


def chrome(m: Machine, user: str | None = None, size: int = 0) -> None:
    """Chrome's User Data: Default (extensions, preferences, the three kept
    files, a cache) and Profile 1, with hidden, system and read-only files and
    empty folders; size bytes more in Default's cache."""
    ud = chrome_data(user or m.kind.user)
    _put(m, f"{ud}\\Local State", '{"profile":{"info_cache":{"Default":{},"Profile 1":{}}}}')
    _put(m, f"{ud}\\First Run", b"")
    for prof, ext in (("Default", ("aapocclcgogkmnckokdopfmhonfmgoek", "ghbmnnjooekpmoecnnnilnnbdlolhkhi")),
                      ("Profile 1", ("nmmhkkegccagdldgiimedpiccmgmieda",))):
        p = f"{ud}\\{prof}"
        _put(m, f"{p}\\Preferences", '{"homepage":"http://search.example/?q=","extensions":{}}')
        _put(m, f"{p}\\Secure Preferences", '{"protection":{"macs":{}}}')
        _put(m, f"{p}\\Bookmarks", f'{{"roots":{{"bookmark_bar":{{"name":"{prof}"}}}}}}')
        _put(m, f"{p}\\Login Data", b"SQLite format 3\0" + prof.encode() * 64)
        _put(m, f"{p}\\History", b"SQLite format 3\0" + b"history" * 200)
        _put(m, f"{p}\\Web Data", b"SQLite format 3\0" + b"autofill" * 50)
        for e in ext:
            _put(m, f"{p}\\Extensions\\{e}\\1.0.2_0\\manifest.json", f'{{"name":"{e[:6]}"}}')
            _put(m, f"{p}\\Extensions\\{e}\\1.0.2_0\\_metadata\\computed_hashes.json", "{}")
            _put(m, f"{p}\\Local Extension Settings\\{e}\\000003.log", b"\x01\x02" * 100)
            _dir(m, f"{p}\\Local Extension Settings\\{e}\\lost")
        _put(m, f"{p}\\Cache\\Cache_Data\\index", b"\0" * 256)
    d = f"{ud}\\Default"
    _put(m, f"{d}\\Bookmarks.bak", '{"roots":{}}', READONLY)
    _put(m, f"{d}\\Sessions\\Session_13350000000000000", b"SNSS" * 40, HIDDEN)
    _put(m, f"{d}\\desktop.ini", "[.ShellClassInfo]\r\n", HIDDEN + SYSTEM)
    _put(m, f"{d}\\Extensions\\aapocclcgogkmnckokdopfmhonfmgoek\\1.0.2_0\\_locales\\en\\messages.json",
         "{}", READONLY)
    _dir(m, f"{d}\\Extensions\\Temp")
    _dir(m, f"{d}\\Code Cache\\js", HIDDEN)
    _dir(m, f"{d}\\blob_storage\\e2c84a1f", SYSTEM)
    if size:
        _bulk(m, f"{d}\\Cache\\Cache_Data", size)


def firefox(m: Machine, user: str | None = None, size: int = 0) -> None:
    """Firefox's folder: profiles.ini and two profiles under Profiles, each with
    prefs, places, extensions, search plug-ins and the whole deletion set (also
    deeper down), lookalike names, hidden, system and read-only files and empty
    folders; size bytes more in the first profile's cache."""
    ff = firefox_data(user or m.kind.user)
    ini = ["[General]", "StartWithLastProfile=1", ""]
    for i, name in enumerate(FIREFOX_PROFILES):
        ini += [f"[Profile{i}]", f"Name={name.split('.', 1)[1]}", "IsRelative=1",
                f"Path=Profiles/{name}", ""]
    _put(m, f"{ff}\\profiles.ini", "\r\n".join(ini))
    _put(m, f"{ff}\\installs.ini", "[308046B0AF4A39CB]\r\nDefault=Profiles/k3x9a1b2.default-release\r\n")
    for name in FIREFOX_PROFILES:
        p = f"{ff}\\Profiles\\{name}"
        for f in FIREFOX_CLEANED:
            _put(m, f"{p}\\{f}", f"{f} of {name}")
        for f in FIREFOX_LOOKALIKES:
            _put(m, f"{p}\\{f}", f"{f} of {name}")
        _put(m, f"{p}\\places.sqlite", b"SQLite format 3\0" + b"place" * 300)
        _put(m, f"{p}\\logins.json", '{"logins":[]}')
        _put(m, f"{p}\\extensions.json", '{"addons":[]}')
        _put(m, f"{p}\\extensions\\{{d10d0bc8-f5c5-4d45-bcbb-bf3b9b5b3b1f}}.xpi", b"PK\x03\x04" * 30)
        _put(m, f"{p}\\extensions\\uBlock0@raymondhill.net.xpi", b"PK\x03\x04" * 20)
        _put(m, f"{p}\\searchplugins\\search-deals.xml", "<SearchPlugin/>")
        _put(m, f"{p}\\storage\\default\\https+++example.com\\ls\\data.sqlite", b"SQLite format 3\0")
        _put(m, f"{p}\\storage\\default\\https+++example.com\\prefs.js", "deep")   # two levels down
        _dir(m, f"{p}\\storage\\permanent")
        _dir(m, f"{p}\\minidumps")
    p = f"{ff}\\Profiles\\{FIREFOX_PROFILES[0]}"
    _put(m, f"{p}\\times.json", '{"created":1}', HIDDEN)
    _put(m, f"{p}\\compatibility.ini", "[Compatibility]\r\n", SYSTEM)
    _put(m, f"{p}\\sessionstore.jsonlz4", b"mozLz40\0" * 10, READONLY)
    _put(m, f"{p}\\parent.lock", b"", HIDDEN + SYSTEM)
    _dir(m, f"{p}\\crashes\\events", HIDDEN)
    _put(m, f"{p}\\chrome\\userChrome.css", "/* mine */", HIDDEN + READONLY)
    if size:
        _bulk(m, f"{p}\\cache2\\entries", size)


def browsers(m: Machine) -> None:
    """Chrome and Firefox data of the running user."""
    chrome(m)
    firefox(m)
