"""The running user's folders where Windows keeps them: a desktop, Documents,
Start menu or application data moved to another folder (a cloud-backed folder
in the profile, a company's redirection elsewhere) is cleaned where it is, and
the literal folders under the profile are left as the user's own.

The launcher resolves the folders for the account (Wine reads the user's
shell folders from the registry as Windows does) and decides which folder on
each one's way is a link; the probe launcher shows what it hands the script,
and the script's sections then run with exactly that (set at the top of the
partial script, as the launcher's environment would give it)."""
from __future__ import annotations

import pytest

from folder_passes import ENTRIES, expected_pass_lines, on_disk, pass_lines, profile_folders
from machines import bench, new_machine, run
from simbench.machine import Kind
from simbench.seeding import make_link
from test_frame import header_ok
from test_launcher import built, environment, launch_in

USER = "root"
HOME = f"C:\\users\\{USER}"
ROAMING = HOME + "\\AppData\\Roaming"
LOCAL = HOME + "\\AppData\\Local"
MENU = ROAMING + "\\Microsoft\\Windows\\Start Menu"
STANDARD = {"Desktop": HOME + "\\Desktop", "Personal": HOME + "\\Documents", "Start Menu": MENU,
            "Programs": MENU + "\\Programs", "Startup": MENU + "\\Programs\\Startup", "AppData": ROAMING,
            "Local AppData": LOCAL}
QUICK = "\\Microsoft\\Internet Explorer\\Quick Launch"

# What each folder holds: (unwanted items the run removes there, the user's own
# files that stay). Every unwanted item is also put in the literal standard
# folder, where it is the user's own file once the folder has moved.
ITEMS = {
    "Desktop": (["Optimizer Pro.lnk", "zulagames.lnk"], ["letter.txt", "Tools\\mine.lnk"]),
    "Personal": (["Super Optimizer\\data.bin", "old.tmp"], ["letter.txt", "Work\\report.doc"]),
    "Start Menu": (["Sharelock.lnk"], ["Wanted.lnk"]),
    "Programs": (["ParetoLogic\\Uninstall.lnk", "zulagames.lnk"], ["Wanted\\App.lnk"]),
    "Startup": (["evil.lnk", "deep\\evil.exe"], []),
    "AppData": (["337\\cfg.dat", "sp_data.sys", QUICK[1:] + "\\pc-mechanic.lnk"], ["Vendor\\settings.ini"]),
    "Local AppData": (["Vendor\\cache\\x.tmp"], ["Vendor\\keep.dat"]),
}
SECTIONS = ("11", "12", "14", "15", "16")
SYSTEM_PROFILE = "C:\\Windows\\system32\\config\\systemprofile"
# A catalogue folder the folder passes remove from the application data: where
# that has moved, the moved folder is a pass root of its own (the literal one
# stays a pass root like every profile's).
CATALOGUED = {on_disk(e.name).lower() for e in ENTRIES}
PASSED = next(on_disk(e.name) for e in ENTRIES if e.name.isascii() and "\\" not in e.name)

# name of the user's shell folder -> where the machine has it
CASES = {
    "elsewhere-on-c": {"Desktop": "C:\\Moved\\Desktop", "Personal": "C:\\Moved\\Documents",
                       "Start Menu": "C:\\Moved\\Menu", "Programs": "C:\\Moved\\Menu\\Programs",
                       "Startup": "C:\\Moved\\Menu\\Programs\\Startup"},
    "cloud-folder-in-profile": {"Desktop": HOME + "\\OneDrive\\Desktop",
                                "Personal": HOME + "\\OneDrive\\Documents"},
    "application-data": {"AppData": "C:\\Moved\\Roaming", "Local AppData": "C:\\Moved\\Local"},
}
# what the launcher gives the script for each shell folder
GIVEN = {"Desktop": "_DUVDESKTOP", "Personal": "_DUVDOCUMENTS", "Start Menu": "_DUVSTARTMENU",
         "Programs": "_DUVPROGRAMS", "Startup": "_DUVSTARTUP", "AppData": "APPDATA", "Local AppData": "LOCALAPPDATA"}
# what the run may be told besides: the folders, their links, the replaced values
HANDED = ("USERPROFILE", "APPDATA", "LOCALAPPDATA", "TEMP", "TMP")


def handed(env: dict) -> dict:
    # (what the launcher moved aside belongs to the probe's own launch, not the case)
    return {k: v for k, v in env.items()
            if k in HANDED or (k.startswith("_DUV") and k not in ("_DUVKEEP", "_DUVLAUNCHER", "_DUVSHELL")
                               and not k.startswith("_DUVASIDE"))}


def at_top(env: dict):
    """The partial script with the launcher's values set first."""
    sets = "".join(f'set "{k}={v}"\r\n' for k, v in env.items()).encode("cp1252")
    return lambda text: b"@echo off\r\n" + sets + text


def probe(m) -> dict:
    m.mkdir("C:\\probe")
    m.mkdir("C:\\Tools")
    r = launch_in(m, {}, "/s")
    assert r.returncode == 0, r.stdout
    return environment(m)


@pytest.fixture(scope="module", params=list(CASES))
def moved(request):
    where = CASES[request.param]
    m = new_machine(f"known-{request.param}", Kind(moved=tuple(where.items())))
    gone, kept, twins = [], [], []
    for name, folder in where.items():
        unwanted, own = ITEMS[name]
        for item in unwanted:
            m.put(f"{folder}\\{item}", b"x")
            gone.append(f"{folder}\\{item}")
            # the same name in the literal folder: now a file of the user's own
            # (nothing of the Start menu's literal twins is in the cases' way)
            twin = f"{STANDARD[name]}\\{item}"
            # (a catalogue folder in the literal application data goes all the
            # same: that folder stays a pass root, like every profile's)
            passed = name in ("AppData", "Local AppData") and item.split("\\")[0].lower() in CATALOGUED
            if not passed and not any(twin.lower().startswith(f.lower() + "\\") for f in where.values()):
                m.put(twin, b"mine")
                twins.append(twin)
        for item in own:
            m.put(f"{folder}\\{item}", b"mine")
            kept.append(f"{folder}\\{item}")
        if name in ("AppData", "Local AppData"):
            m.put(f"{folder}\\{PASSED}\\x.dat", b"x")
            gone.append(f"{folder}\\{PASSED}")
    env = probe(m)
    r = run(m, sections=SECTIONS, edit=at_top(handed(env)))
    return m, where, env, r, gone, kept, twins


def test_the_launcher_gives_each_moved_folder(moved):
    m, where, env, *_ = moved
    assert {GIVEN[n]: env.get(GIVEN[n], "").lower() for n in where} == {GIVEN[n]: p.lower()
                                                                         for n, p in where.items()}
    assert [k for k in env if k.startswith(("_DUVLINK", "_DUVWAS", "_DUVCLOUD"))] == []


def test_the_shipping_32_bit_launcher_finds_them_too():
    """The 32-bit launcher on a 64-bit Windows asks the 32-bit shell library."""
    m = new_machine("known-32", Kind(moved=(("Desktop", "C:\\Moved\\Desktop"), ("AppData", "C:\\Moved\\Roaming"))),
                    lane="32")
    env = probe(m)
    assert (env.get("_DUVDESKTOP"), env.get("APPDATA")) == ("C:\\Moved\\Desktop", "C:\\Moved\\Roaming")


def test_unwanted_items_go_where_the_folders_are(moved):
    m, where, env, r, gone, kept, twins = moved
    assert [g for g in gone if m.exists(g)] == [], r.stdout[-3000:]
    assert [k for k in kept if not m.exists(k)] == []


def test_moved_application_data_adds_its_own_passes_and_nothing_else_does(moved):
    m, where, env, r, *_ = moved
    extra = sum(name in where for name in ("AppData", "Local AppData"))
    n = len(profile_folders(m))
    want = expected_pass_lines(n) + [f"Removing file system elememts, pass {k}" for k in
                                     range(8 + 3 * n, 8 + 3 * n + extra)]
    assert pass_lines(r.stdout) == want


def test_the_literal_folders_are_the_users_own_and_stay(moved):
    m, where, env, r, gone, kept, twins = moved
    assert [t for t in twins if not m.exists(t)] == []
    # each item acted on once, in the folder it is in
    record = [line.split("\t")[1].lower() for line in r.text("C:\\DUV\\Removed.txt")[1:] if line]
    assert [x for x in set(record) if record.count(x) > 1] == []
    assert [t for t in twins if t.lower() in record] == []
    assert [line for line in r.log() if "left alone" in line or "not used" in line] == []


# --- what the launcher does not take ---------------------------------------------------------

def _decisions(m) -> dict:
    env = probe(m)
    return {k: v for k, v in env.items() if k.startswith("_DUV") and k[4:].startswith(("LINK", "WAS", "CLOUD"))
            or k in ("_DUVSTARTUP", "_DUVDOCUMENTS", "_DUVDESKTOP")}


@pytest.mark.parametrize("name, value, seen", [
    # a way out of the profile through ".." is no plain path
    ("Startup", HOME + "\\..\\..\\windows\\system32",
     {"_DUVSTARTUP": STANDARD["Startup"], "_DUVWASSTARTUP": HOME + "\\..\\..\\windows\\system32"}),
    # never the profile, nor a folder that holds it: Startup is emptied whole
    ("Startup", HOME, {"_DUVSTARTUP": STANDARD["Startup"], "_DUVWASSTARTUP": HOME}),
    ("Startup", "C:\\users", {"_DUVSTARTUP": STANDARD["Startup"], "_DUVWASSTARTUP": "C:\\users"}),
    # a folder the account does not have is not taken; it is not made either
    ("Desktop", "C:\\Nowhere\\Desktop", {"_DUVDESKTOP": STANDARD["Desktop"], "_DUVWASDESKTOP": "C:\\Nowhere\\Desktop"}),
])
def test_a_folder_setting_that_leads_out_is_replaced_and_said(name, value, seen):
    m = new_machine("known-hostile", Kind())
    from simbench import reg
    explorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
    for key in ("User Shell Folders", "Shell Folders"):
        reg.append(m.prefix / "user.reg", explorer + key, {name: value})
    got = _decisions(m)
    assert {k: got.get(k, "").lower() for k in seen} == {k: v.lower() for k, v in seen.items()}
    assert not m.exists("C:\\Nowhere")
    r = run(m, sections=("04", "06"), edit=at_top(handed(environment(m))))
    assert [line for line in r.log() if "was not used" in line] == [
        f'The user\'s {"Startup folder" if name == "Startup" else "desktop folder"} "{value}" was not used: '
        "it is not where Windows keeps it for this account."]


@pytest.mark.xfail(strict=True, reason="Wine keeps no security descriptor: every folder reads back as "
                   "owned by the running user, the Windows folder too, so a shell folder set to a "
                   "system folder is taken there; on Windows its owner is not the account and the "
                   "standard folder is taken")
def test_a_folder_setting_naming_a_system_folder_is_not_taken():
    m = new_machine("known-system", Kind(moved=(("Startup", "C:\\windows\\system32"),)))
    got = _decisions(m)
    assert got.get("_DUVSTARTUP", "").lower() == STANDARD["Startup"].lower()


def test_a_link_on_the_way_to_a_moved_folder_is_the_launchers_to_tell():
    """Documents moved to a folder of the profile that is a link: the launcher
    names the link, the script leaves the folder and logs it once, and what the
    link leads to stays."""
    m = new_machine("known-link", Kind())
    m.put("C:\\Stash\\Documents\\Super Optimizer\\keep.txt", b"keep")
    make_link(m, HOME + "\\Cloud", "C:\\Stash")
    from simbench import reg
    explorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\"
    for key in ("User Shell Folders", "Shell Folders"):
        reg.append(m.prefix / "user.reg", explorer + key, {"Personal": HOME + "\\Cloud\\Documents"})
    env = probe(m)
    assert env.get("_DUVLINKDOCUMENTS", "").lower() == (HOME + "\\Cloud").lower()
    r = run(m, sections=("16",), edit=at_top(handed(env)))
    assert m.exists("C:\\Stash\\Documents\\Super Optimizer\\keep.txt")
    assert [line.lower() for line in r.log() if "left alone" in line] == [
        f'The folder "{HOME}\\Cloud\\Documents" was left alone: "{HOME}\\Cloud" is a link.'.lower()]


# --- the launcher's rules, with inputs a test chooses --------------------------------------

@pytest.mark.parametrize("args, answer", [
    # reparse tags: links are junctions, symbolic links and any name surrogate
    (("link", "A0000003"), "yes"),          # junction or mount point
    (("link", "A000000C"), "yes"),          # symbolic link
    (("link", "A0000027"), "yes"),          # another kind that names a place
    (("link", "9000001A"), "no"),           # cloud placeholder
    (("link", "9000601A"), "no"),           # cloud placeholder of another kind
    (("link", "80000021"), "no"),           # the sync client's own
    (("link", "80000013"), "no"),           # deduplicated data
    (("link", "80000017"), "no"),           # compressed in place
    (("link", "8000001B"), "yes"),          # an application alias: no kind known to hold data
    (("link", "12345678"), "yes"),          # unknown: taken for a link
    (("link", "0"), "no"),                  # no reparse point
    # plain full paths only
    (("path", "C:\\Users\\Ann\\OneDrive\\Desktop"), "yes"),
    (("path", "\\\\server\\share\\ann\\Desktop"), "yes"),
    (("path", "D:\\"), "yes"),
    (("path", "C:\\Users\\Ann\\..\\Bob\\Desktop"), "no"),
    (("path", "C:\\Users\\Ann\\.\\Desktop"), "no"),
    (("path", "Desktop"), "no"),
    (("path", "\\Users\\Ann"), "no"),
    (("path", "\\\\?\\C:\\Windows"), "no"),
    (("path", "\\\\.\\C:\\Windows"), "no"),
    (("path", "\\\\server"), "no"),
    (("path", "C:/Windows/System32"), "no"),
    (("path", 'C:\\x" & calc & "'), "no"),
    (("path", "C:\\Users\\Ann\\Desktop."), "no"),
    (("path", "C:\\Users\\Ann\\\\Desktop"), "no"),
    # TEMP: the account's temporary folder or a session's folder right in it
    (("temp", LOCAL + "\\Temp", LOCAL + "\\Temp"), "yes"),
    (("temp", LOCAL + "\\Temp", LOCAL.upper() + "\\TEMP\\"), "yes"),
    (("temp", LOCAL + "\\Temp", LOCAL + "\\Temp\\2"), "yes"),
    (("temp", LOCAL + "\\Temp", LOCAL + "\\Temp\\2\\x"), "no"),
    (("temp", LOCAL + "\\Temp", LOCAL + "\\Temp\\Low"), "no"),
    (("temp", LOCAL + "\\Temp", LOCAL), "no"),
    (("temp", LOCAL + "\\Temp", LOCAL + "\\Temporary"), "no"),
    (("temp", LOCAL + "\\Temp", "C:\\Temp"), "no"),
    # application data with passes of its own: only where Windows keeps it
    # elsewhere than in the account's own profile. SYSTEM's profile lies in
    # the Windows folder (a deployment's run): its standard folders get none.
    (("moved", SYSTEM_PROFILE, "AppData", SYSTEM_PROFILE + "\\AppData\\Roaming"), "no"),
    (("moved", SYSTEM_PROFILE, "LocalAppData", SYSTEM_PROFILE.upper() + "\\APPDATA\\LOCAL\\"), "no"),
    (("moved", HOME, "AppData", ROAMING), "no"),
    (("moved", HOME, "AppData", "C:\\Moved\\Roaming"), "yes"),
    (("moved", HOME, "LocalAppData", HOME + "\\OneDrive\\Local"), "yes"),
    (("moved", "D:\\Profiles\\Ann", "AppData", "D:\\Profiles\\Ann\\AppData\\Roaming"), "no"),
    (("moved", HOME, "Desktop", "C:\\Moved\\Desktop"), "no"),        # no application data
])
def test_the_launchers_folder_rules(rules, args, answer):
    m, check = rules
    r = m.run(check, *args, timeout=60)
    assert (r.returncode, r.stdout.strip()) == (0, answer)


@pytest.fixture(scope="module")
def rules():
    m = new_machine("known-rules", Kind())
    check = "C:\\SimBench\\folder_rules.exe"
    m.put(check, built(bench().build / "bench" / "checks" / "folder_rules.exe").read_bytes())
    m.keep_up()          # one check after another, none left between them
    yield m, check
    m.stop()


# --- TEMP, and a profile moved by an administrator ----------------------------------------

LONG_USER = "Long User Name"
LONG_HOME = f"C:\\users\\{LONG_USER}"
LONG_TEMP = LONG_HOME + "\\AppData\\Local\\Temp"


@pytest.fixture(scope="module")
def long_user():
    m = new_machine("known-temp", Kind(user=LONG_USER))
    m.mkdir(LONG_TEMP + "\\2")
    m.put("C:\\short.bat", f'@echo off\r\nfor %%i in ("{LONG_TEMP}") do echo %%~si\r\n'.encode())
    short = m.run(m.cmd, "/c", "C:\\short.bat").stdout.strip()
    assert short.lower() != LONG_TEMP.lower() and "~" in short
    return m, short


@pytest.mark.parametrize("given, seen, said", [
    ("short", LONG_TEMP, False),               # Windows' own short form: made long, kept
    (LONG_TEMP + "\\2", LONG_TEMP + "\\2", False),   # a Remote Desktop session's: stays, no wider
    ("C:\\Temp", LONG_TEMP, True),
    (LONG_TEMP + "\\2\\deeper", LONG_TEMP, True),
    (LONG_HOME, LONG_TEMP, True),
])
def test_the_users_temp_is_kept_only_where_windows_keeps_it(long_user, given, seen, said):
    m, short = long_user
    value = short if given == "short" else given
    m.mkdir("C:\\probe")
    m.mkdir("C:\\Tools")
    r = launch_in(m, {"TEMP": value}, "/s")
    assert r.returncode == 0, r.stdout
    env = environment(m)
    assert (env["TEMP"].lower(), env.get("_DUVWASTEMP")) == (seen.lower(), value if said else None)
    out = run(m, sections=("04", "05", "06"), edit=at_top(handed(env)))
    log = out.log()
    # the header as it always is; the launcher's note below the start of the
    # log (its header, version and zero-touch lines), never inside it
    header_ok(log)
    assert log[5:8] == ["", "Windows 10 64 bit", "[F8 boot menu option enabled]"]
    assert log[8] == "DUV is running in zero-touch mode. "
    assert log[9:] == ([f'The user\'s TEMP "{value}" was not used: it is not where Windows keeps it for this '
                        'account.'] if said else []) + [""]


def test_a_profile_moved_by_an_administrator_is_cleaned():
    """C:\\users\\root is a link to the folder the profile was moved to: what lies
    below it is cleaned, and nothing says the folders were left alone."""
    m = new_machine("known-profile-link", Kind())
    m.path(HOME).rename(m.path("C:\\Data"))
    make_link(m, HOME, "C:\\Data")
    m.put(HOME + "\\Desktop\\zulagames.lnk", b"x")
    m.put(HOME + "\\Documents\\Super Optimizer\\a.bin", b"x")
    m.put(MENU + "\\Programs\\Startup\\evil.lnk", b"x")
    m.put(HOME + "\\Desktop\\letter.txt", b"mine")
    env = probe(m)
    assert [k for k in env if k.startswith("_DUVLINK")] == []
    r = run(m, sections=SECTIONS, edit=at_top(handed(env)))
    assert [p for p in ("C:\\Data\\Desktop\\zulagames.lnk", "C:\\Data\\Documents\\Super Optimizer",
                        "C:\\Data\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup\\evil.lnk")
            if m.exists(p)] == []
    assert m.exists("C:\\Data\\Desktop\\letter.txt")
    assert [line for line in r.log() if "left alone" in line] == []


def test_a_complete_run_of_duv_cleans_the_moved_folders():
    """The shipping launcher and the whole script, on a machine whose desktop,
    Documents, Start menu and Startup folder are elsewhere on C:."""
    where = CASES["elsewhere-on-c"]
    m = new_machine("known-complete", Kind(moved=tuple(where.items())))
    gone, kept, twins = [], [], []
    for name, folder in where.items():
        unwanted, own = ITEMS[name]
        gone += [f"{folder}\\{i}" for i in unwanted]
        kept += [f"{folder}\\{i}" for i in own]
        twins += [f"{STANDARD[name]}\\{i}" for i in unwanted]
    for p in gone:
        m.put(p, b"x")
    for p in kept + twins:
        m.put(p, b"mine")
    r = run(m, "/s", launcher=True, sections=None, whole_exit_code=True)
    assert r.returncode == 3010, r.stdout[-2000:]        # complete; the network resets ask for a restart
    assert ([g for g in gone if m.exists(g)], [k for k in kept + twins if not m.exists(k)]) == ([], [])
    assert [line for line in r.log() if "left alone" in line or "was not used" in line] == []
    # the system report lists the Startup folder where it is (its files gone,
    # an emptied folder left), not the literal one, which keeps the user's twins
    report = r.report()
    at = report.index("Current User Startup Folder:")
    assert report[at + 1] == "deep" and report[at + 2].startswith("====="), report[at:at + 4]


# --- the launcher's word where the script cannot tell -------------------------------------

# A folder that carries a reparse point: on Windows a cloud placeholder, which
# the attribute l cannot tell from a link; here a link stands in for it (it has
# the same attribute). The script takes the launcher's decision alone where the
# launcher found such a reparse point on the way, and tests the folder itself
# again everywhere else. The carried tool, which then empties the folder,
# tells the two apart itself by the reparse tag.
@pytest.mark.parametrize("cloud, link, cleaned", [
    (False, False, False),       # no word of a placeholder: the attribute l counts, as a link
    # a placeholder on the way, no link: cleaned where it is
    pytest.param(True, False, True, marks=pytest.mark.xfail(strict=True, reason=(
        "Wine has no cloud placeholders and the stand-in is a link: the carried tool, which empties "
        "the folder, tells a link from a placeholder by its reparse tag at the moment it opens it "
        "and rightly leaves a link alone; on Windows a placeholder's tag is a cloud tag and the "
        "folder is cleaned where it is"))),
    (True, True, False),         # a placeholder and a link above it: the link counts
])
def test_a_cloud_placeholder_is_the_launchers_to_tell(cloud, link, cleaned):
    m = new_machine("known-cloud", Kind())
    desktop, startup = HOME + "\\OneDrive\\Desktop", HOME + "\\OneDrive\\Startup"
    for name in ("Desktop", "Startup"):
        m.put(f"C:\\Cloud\\{name}\\zulagames.lnk", b"x")
        m.put(f"C:\\Cloud\\{name}\\letter.txt", b"mine")
    make_link(m, desktop, "C:\\Cloud\\Desktop")
    make_link(m, startup, "C:\\Cloud\\Startup")
    told = {"_DuvFolders": "1", "_DuvDesktop": desktop, "_DuvStartup": startup}
    for name in ("Desktop", "Startup"):
        if cloud:
            told[f"_DuvCloud{name}"] = "1"
        if link:
            told[f"_DuvLink{name}"] = HOME + "\\OneDrive"
    r = run(m, sections=("11", "15"), edit=at_top(told))
    # Startup empties whole; the desktop loses the catalogue's shortcut only
    assert (m.exists("C:\\Cloud\\Desktop\\zulagames.lnk"), m.exists("C:\\Cloud\\Startup\\zulagames.lnk"),
            m.exists("C:\\Cloud\\Startup\\letter.txt")) == (not cleaned,) * 3
    assert m.exists("C:\\Cloud\\Desktop\\letter.txt")
    named = HOME + "\\OneDrive" if link else None
    assert sorted(line for line in r.log() if "left alone" in line) == ([] if cleaned else sorted(
        f'The folder "{f}" was left alone: "{named or f}" is a link.' for f in (desktop, startup)))
