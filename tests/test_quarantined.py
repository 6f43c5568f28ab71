"""What the sections remove goes into the run's quarantine through the carried
tool, never deleted: the temporary, task and start-up folders (hidden entries
too, a link moved as a link), the task definitions, the services' registry
keys, the hosts file before it is rewritten, Phase 3's files in C:\\, an
earlier run's browser backups. Each item is recorded once, in UTF-8 with a
byte order mark, with where the quarantine keeps it."""
import os

import pytest

from machines import FRAME, QUARANTINE, new_machine, run
from simbench.machine import Kind
from simbench.seeding import add_services, make_link
from simbench.seeds import HOSTS_HIJACKED, HOSTS_RESET

HOME = "C:\\users\\root"
STARTUP = HOME + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"
TEMP = HOME + "\\AppData\\Local\\Temp"
HOSTS = "C:\\windows\\system32\\drivers\\etc\\hosts"
TASK = b'<?xml version="1.0"?><Task><Actions><Exec><Command>C:\\Apps\\evil.exe</Command></Exec></Actions></Task>'

# What the machine holds before the run: (path, bytes, attributes to set)
SEEDED = [
    (STARTUP + "\\hidden.lnk", b"L", "+h"),
    (STARTUP + "\\system.lnk", b"L", "+s +h"),
    (TEMP + "\\hidden.tmp", b"T", "+h"),
    (TEMP + "\\plain.tmp", b"T", ""),
    ("C:\\Target\\keep.txt", b"K", ""),                         # where a link in Temp leads
    ("C:\\Windows\\System32\\Tasks\\Evil Updater", TASK, ""),
    ("C:\\Windows\\Tasks\\Evil.job", b"J", ""),
    ("C:\\notes.txt", b"N", ""),
    ("C:\\hidden.txt", b"H", "+h"),                            # del *.txt never took it
    ("C:\\run.js", b"J", ""),
    ("C:\\locked.js", b"R", "+r"),                             # del *.js without /f never took it
    ("C:\\{0F1E2D3C-GUID}\\inside.dat", b"G", ""),
]
SERVICES = {"TBSrv": ("C:\\Program Files\\TB\\tbsrv.exe", False),
            "qknfd": ("C:\\Program Files\\qk\\qknfd.exe", False)}   # qknfd: only marked for deletion
DEEP = HOME + "\\AppData\\Local\\deep"
SHARED = "C:\\Windows\\System32\\shared-file.dll"
TBSRV = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\TBSrv"
# Values of every kind the kept key must give back to reg import: quotes and
# backslashes in strings, letters above 127, a binary value long enough to
# be wrapped, the default value, an empty string, keys below.
TBSRV_VALUES = "\r\n".join([
    "Windows Registry Editor Version 5.00", "",
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\TBSrv]",
    '@="default \\"quoted\\" C:\\\\path"',
    '"Description"="a \\"quoted\\" C:\\\\dir\\\\ and \u00fcn\u00efc\u00f6d\u00e9 \u2603"',
    '"Expand"=hex(2):25,00,53,00,79,00,73,00,74,00,65,00,6d,00,52,00,6f,00,6f,00,74,00,25,00,00,00',
    '"Multi"=hex(7):61,00,00,00,62,00,20,00,63,00,00,00,00,00',
    '"Quad"=hex(b):01,02,03,04,05,06,07,08',
    '"Blob"=hex:' + ",".join(f"{i:02x}" for i in range(200)),
    '"Empty"=""', "",
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\TBSrv\\Parameters]",
    '"ServiceDll"="C:\\\\x.dll"', "",
    "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\TBSrv\\Parameters\\Deeper]",
    '"N"=dword:0000002a', "", ""])

TBSRV_BEFORE = []    # reg query /s of the key before the run


def record_lines(m):
    data = m.path("C:\\DUV\\Removed.txt").read_bytes()
    assert data.startswith(b"\xef\xbb\xbf"), "the record is UTF-8 with a byte order mark"
    lines = data[3:].decode("utf-8").replace("\r\n", "\n").split("\n")
    assert lines[0] == "Kind\tItem\tResult\tWhere"
    return [tuple((l.split("\t") + [""] * 4)[:4]) for l in lines[1:] if l]


@pytest.fixture(scope="module")
def quarantined():
    """One run of Phase 2's service and folder sections, Phase 3's files in C:\\
    and the network repair on a machine seeded with what each should keep."""
    m = new_machine("quarantined", Kind())
    for path, data, _ in SEEDED:
        m.put(path, data)
    m.put(HOSTS, HOSTS_HIJACKED)
    make_link(m, TEMP + "\\shortcut-to-target", "C:\\Target")
    # A tree deeper than the tool walks, a .tmp file at its top and its bottom.
    m.put(DEEP + "\\top.tmp", b"T")
    m.put(DEEP + "\\d" * 205 + "\\bottom.tmp", b"T")
    # A hard link a user made in Temp to a file of the system folder.
    m.put(SHARED, b"system file")
    os.link(m.path(SHARED), m.path(TEMP + "\\shared.tmp"))
    attribs = [f'attrib {a} "{p}"' for p, _, a in SEEDED if a]
    m.put("C:\\SimBench\\attrib.bat", "\r\n".join(attribs + [""]))
    m.run("C:\\windows\\system32\\cmd.exe", "/c", "C:\\SimBench\\attrib.bat")
    add_services(m, SERVICES)
    m.put("C:\\SimBench\\tbsrv.reg", b"\xff\xfe" + TBSRV_VALUES.encode("utf-16-le"))
    assert m.run("C:\\windows\\system32\\reg.exe", "import", "C:\\SimBench\\tbsrv.reg").returncode == 0
    before = m.run("C:\\windows\\system32\\reg.exe", "query", TBSRV, "/s").stdout
    m.stop()
    r = run(m, "/s", sections=FRAME + ("09", "11", "14", "17"), env={"_DuvRun": "1"},
            settings={"sc__marked": "qknfd"})
    try:
        TBSRV_BEFORE[:] = [before]
        yield m, r, record_lines(m)
    finally:
        m.stop()


def where_of(lines, kind, item):
    """The quarantine path of the one line recording ITEM of KIND."""
    found = [l for l in lines if l[0] == kind and l[1].lower() == item.lower()]
    assert len(found) == 1, (kind, item, lines)
    return found[0]


# (kind, item, result): an item taken into the quarantine or saved there,
# recorded once with where it is, the quarantined object holding what was there
@pytest.mark.parametrize("kind, item, result, data", [
    ("file", STARTUP + "\\hidden.lnk", "quarantined", b"L"),       # hidden: the interpreter's for skips it on Windows
    ("file", STARTUP + "\\system.lnk", "quarantined", b"L"),
    ("file", TEMP + "\\hidden.tmp", "quarantined", b"T"),
    ("file", TEMP + "\\plain.tmp", "quarantined", b"T"),
    ("task", "C:\\Windows\\System32\\Tasks\\Evil Updater", "quarantined", TASK),
    ("task", "C:\\Windows\\Tasks\\Evil.job", "quarantined", b"J"),
    ("file", "C:\\notes.txt", "quarantined", b"N"),
    ("file", "C:\\run.js", "quarantined", b"J"),
    ("hosts", HOSTS, "saved", HOSTS_HIJACKED),
], ids=lambda v: v if isinstance(v, str) and len(v) < 12 else None)
def test_item_is_kept_in_the_quarantine(quarantined, kind, item, result, data):
    m, r, lines = quarantined
    line = where_of(lines, kind, item)
    assert line[2] == result
    assert line[3].lower().startswith(QUARANTINE.lower() + "\\")
    assert m.path(line[3]).read_bytes() == data
    if result == "quarantined":
        assert not m.exists(item)


@pytest.mark.xfail(strict=True, reason="expected divergence (Wine): Wine renames what a link to a folder "
                   "names, not the link, even through a handle opened on the link itself; Windows moves "
                   "the link and leaves its target where it is")
def test_a_link_in_temp_is_moved_as_a_link(quarantined):
    m, r, lines = quarantined
    link = TEMP + "\\shortcut-to-target"
    assert m.path("C:\\Target\\keep.txt").read_bytes() == b"K"       # never entered
    line = where_of(lines, "link", link)
    assert line[2] == "quarantined" and not m.exists(link)
    assert m.path(line[3]).is_symlink()


def test_phase3_keeps_the_meaning_of_its_patterns(quarantined):
    m, r, lines = quarantined
    assert m.path("C:\\hidden.txt").read_bytes() == b"H"          # hidden: not del's
    assert m.path("C:\\locked.js").read_bytes() == b"R"           # read-only: del without /f
    assert not [l for l in lines if l[1].lower() in ("c:\\hidden.txt", "c:\\locked.js")]
    line = where_of(lines, "folder", "C:\\{0F1E2D3C-GUID}")
    assert line[2] == "quarantined"
    assert m.path(line[3] + "\\inside.dat").read_bytes() == b"G"


def test_hosts_is_rewritten_after_its_copy(quarantined):
    m, r, lines = quarantined
    assert m.path(HOSTS).read_bytes() == HOSTS_RESET


def test_task_definitions_are_saved_before_the_tasks_go(quarantined):
    m, r, lines = quarantined
    line = where_of(lines, "task", "scheduled tasks")
    assert line[2] == "saved"
    saved = m.path(line[3]).read_bytes()
    assert b"<!-- \\Evil Updater -->" in saved and TASK in saved
    calls = r.calls("schtasks")
    assert [c.split(None, 1)[1].lower() for c in calls] == ["/query /xml one", "/delete /tn * /f"]


def test_service_keys_are_exported_and_a_marked_service_asks_for_a_restart(quarantined):
    m, r, lines = quarantined
    for name in SERVICES:
        line = where_of(lines, "service key", name)
        assert line[2] == "saved"
        text = m.path(line[3]).read_bytes().decode("utf-16")
        assert "Windows Registry Editor Version 5.00" in text
        assert f"\\Services\\{name}]" in text
    assert where_of(lines, "service", "TBSrv")[2] == "removed"
    # the kept key puts back every value and key below it, as it was
    assert m.run("C:\\windows\\system32\\reg.exe", "query", TBSRV).returncode == 1
    assert m.run("C:\\windows\\system32\\reg.exe", "import", where_of(lines, "service key", "TBSrv")[3]).returncode == 0
    after = m.run("C:\\windows\\system32\\reg.exe", "query", TBSRV, "/s").stdout
    assert "Deeper" in after and "Blob" in after and after == TBSRV_BEFORE[0]
    assert where_of(lines, "service", "qknfd")[2] == "removed at restart"
    assert m.read("C:\\DUV\\Finished.txt").split() == ["1", "restart"]


def test_every_item_is_recorded_once(quarantined):
    m, r, lines = quarantined
    keys = [(k, i.lower()) for k, i, _, _ in lines]
    assert len(keys) == len(set(keys)), [k for k in keys if keys.count(k) > 1]


def test_items_of_the_real_system_folder_go_back_there():
    """The shipped 32-bit tool on 64-bit Windows takes the task definitions
    from the real (64-bit) System32\\Tasks, and a file of the real System32
    that the 32-bit interpreter names through its alias Sysnative; the restore
    tool puts both back there, not into SysWOW64, which a 32-bit program sees
    under that name."""
    m = new_machine("restore-system32", Kind(), lane="32")
    task = "C:\\Windows\\System32\\Tasks\\Evil Updater"
    dll = "C:\\Windows\\System32\\codefuel64.dll"
    m.put(task, TASK)
    m.put(dll, b"64-bit")
    run(m, "/s", sections=FRAME + ("11", "16"))
    assert not m.exists(task) and not m.exists(dll)
    m.boot()
    out = m.run(m.cmd, "/c", "C:\\DUV\\Restore.bat", "/all", timeout=300).stdout.replace("\r\n", "\n")
    m.stop()
    for said in (task, "C:\\Windows\\Sysnative\\codefuel64.dll"):
        assert f"{said}: put back.".lower() in out.lower(), out
    assert m.path(task).read_bytes() == TASK and m.path(dll).read_bytes() == b"64-bit"
    assert not m.exists("C:\\Windows\\SysWOW64\\Tasks\\Evil Updater")
    assert not m.exists("C:\\Windows\\SysWOW64\\codefuel64.dll")


def test_a_hard_link_is_moved_but_the_file_it_shares_keeps_its_descriptor(quarantined):
    """A hard link in Temp to a file of the system folder is one file with it:
    the name goes into the quarantine, but the protected descriptor would lock
    the system file too, so it is not given, and the item says so."""
    m, r, lines = quarantined
    item = where_of(lines, "file", TEMP + "\\shared.tmp")[3]
    run_folder, number = item.rsplit("\\", 1)
    listed = m.path(run_folder + "\\Items.txt").read_bytes().decode("utf-8-sig").splitlines()
    assert [l.split("\t")[3] for l in listed if l.split("\t")[0] == number] == ["quarantined (not all protected)"]
    assert m.path(SHARED).read_bytes() == b"system file"


def test_a_tree_deeper_than_the_tool_walks_is_left_there_and_said(quarantined):
    """A user can make a tree deep enough to exhaust the stack of a walk that
    calls itself per level; the tool goes 200 folders deep and says where it
    stopped."""
    m, r, lines = quarantined
    assert where_of(lines, "file", DEEP + "\\top.tmp")[2] == "quarantined"
    assert m.exists(DEEP + "\\d" * 205 + "\\bottom.tmp")
    assert any(l.endswith("was left alone: it lies too deep.") and "\\deep\\d\\" in l for l in r.log()), r.log()
