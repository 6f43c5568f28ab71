"""Phase 5 on simulated machines: network repair, service start types, prefetch,
proxy and Internet Explorer, Windows Update. Each case runs the opening and
closing sections with the repair sections it is about."""
import shutil

import pytest

from conftest import ROOT
from duvscript.model import load
from machines import FRAME, new_machine, run
from simbench import reg
from simbench.machine import Kind
from simbench.seeding import register_services, start_types
from simbench.seeds import (CANARY, DNS_INTERFACE, HIJACKED_START_PAGE, HOSTS_HIJACKED, HOSTS_RESET,
                            IE_MAIN, INTERNET_SETTINGS, PREFETCH, PREFETCH_KEPT, UPDATE_KEY, UPDATE_STORE,
                            UPDATE_STORE_KEPT, repairs)

HOSTS = "C:\\windows\\system32\\drivers\\etc\\hosts"


def calls(r, *tools):
    """Command lines of the given stand-ins, the program named by its base name."""
    out = []
    for t, c in r.journal:
        if t in tools:
            words = c.split()
            out.append(" ".join([words[0].rsplit("\\", 1)[-1].lower().removesuffix(".exe")] + words[1:]))
    return out


def console(r):
    return r.stdout.replace("\r\n", "\n").split("\n")


def machine(name, kind=None, seed=repairs, lane="64"):
    return new_machine(name, kind or Kind(), seed, lane)


# --- network ------------------------------------------------------------------------------

# (hosts file before the run or None, its attributes, the Windows folder)
@pytest.mark.parametrize("before, attrib, windir", [
    pytest.param(HOSTS_HIJACKED, "+r +h +s", None, id="hijacked-read-only-hidden-system"),
    pytest.param(None, "", None, id="missing"),
    # Wine sets WinDir itself, so the run sets it at the top of the script: the
    # Windows folder is then C:\WinSys, and C:\windows stands for any other folder.
    pytest.param(HOSTS_HIJACKED, "", "C:\\WinSys", id="windows-folder-elsewhere"),
])
def test_network_repair(before, attrib, windir):
    m = machine("network")
    target = HOSTS if windir is None else windir + "\\system32\\drivers\\etc\\hosts"
    if windir:
        m.put(target, HOSTS_HIJACKED)
    if before is None:
        m.path(HOSTS).unlink()
    elif attrib:
        m.put("C:\\SimBench\\attrib.bat", f'attrib {attrib} "{HOSTS}"\r\n')
        m.run("C:\\windows\\system32\\cmd.exe", "/c", "C:\\SimBench\\attrib.bat")
        m.stop()
    edit = (lambda t: t.replace(b"@echo off\r\n", f"@echo off\r\nset WinDir={windir}\r\n".encode(), 1)) \
        if windir else None
    r = run(m, "/s", sections=FRAME + ("17",), edit=edit)

    assert m.path(target).read_bytes() == HOSTS_RESET and len(HOSTS_RESET) == 38
    if windir:
        assert m.path(HOSTS).read_bytes() == HOSTS_HIJACKED          # not the Windows folder
    # nothing named hosts (or 1) was written anywhere else
    # (the run's quarantine names its items 1, 2, ...: the copy kept there)
    written = [x for x in r.diff.added + r.diff.changed if x.lower().rsplit("\\", 1)[-1] in ("hosts", "1")
               and not x.lower().startswith("c:\\duv\\quarantine\\")]
    assert [x.lower() for x in written] == [target.lower()]
    # the hosts file as the run found it was copied into the quarantine first
    saved = [l.split("\t") for l in r.text("C:\\DUV\\Removed.txt") if l.startswith("hosts\t")]
    if before is None:
        assert saved == []
    else:
        assert [(l[1].lower(), l[2]) for l in saved] == [(target.lower(), "saved")]
        assert m.path(saved[0][3]).read_bytes() == before
    if not windir:
        # the DNS flush, the record before the reset, the two resets: each once, as meant
        # the DNS flush, the record before the reset, the resets (and the system
        # report's listing at the end), each with the arguments meant
        assert calls(r, "ipconfig", "netsh") == ["ipconfig /flushdns", "ipconfig /all", "netsh int ip reset",
                                                 "netsh winsock reset", "ipconfig /all"]
        assert m.read("C:\\DUV\\ip-backup.txt").strip()
        assert m.reg_query("HKLM\\" + DNS_INTERFACE, "EnableDHCP") == "0x1"
        log = r.log()
        i = log.index("Successfully flushed the DNS Resolver Cache.")
        j = log.index("Resetting TCP/IP...")
        assert log[i + 1:j + 2] == ["", "Resetting HOSTS file...", "", "Resetting TCP/IP...", ""]
        k = log.index("Resetting Winsock...")
        assert log[j + 2:k] == ["Resetting Global, OK!", "Resetting Interface, OK!", "Resetting Unicast Address, OK!",
                                "Resetting Route, OK!", "Restart the computer to complete this action.", ""]
        assert log[k:k + 3] == ["Resetting Winsock...", "", "Logging system information..."]
        out = console(r)
        p = out.index("Phase 5")
        assert out[p - 1:p + 2] == ["", "Phase 5", "Repairing Networking"]
        assert "Sucessfully reset the Winsock Catalog." in out
        # ownership to the Administrators group, not to the account that runs the tool
        assert r.args("takeown") == [f'/f "{HOSTS}" /a']
    else:
        assert not [x for x in r.diff.added if x.lower().endswith("\\hosts") and x.lower() != target.lower()]


IP_REPORT = ["Resetting Global, OK!", "Resetting Interface, OK!", "Resetting Unicast Address, OK!",
             "Resetting Route, OK!", "Restart the computer to complete this action."]
IP_FAILED = ["Resetting Global, failed.", "Access is denied.", "", "The TCP/IP reset failed."]
WINSOCK_FAILED = "The Winsock reset failed."


# (bits, which resets fail, an ERRORLEVEL variable set by the user). netsh is the
# 64-bit one where there is one (Sysnative, for the 32-bit interpreter of a
# 64-bit Windows). A reset that fails says so in the main log, and on the
# console where its report goes; the exit code is read whatever a variable
# named ERRORLEVEL holds.
@pytest.mark.parametrize("bits, fail, errorlevel", [
    pytest.param(64, (), None, id="64-bit-both-succeed"),
    pytest.param(32, (), "1", id="32-bit-both-succeed-errorlevel-1"),
    pytest.param(64, ("ip",), None, id="tcp-ip-fails"),
    pytest.param(32, ("winsock",), None, id="winsock-fails"),
    pytest.param(64, ("ip", "winsock"), "0", id="both-fail-errorlevel-0"),
])
def test_network_resets(bits, fail, errorlevel):
    m = new_machine("resets", Kind(bits=bits))
    edit = (lambda t: t.replace(b"@echo off\r\n", f"@echo off\r\nset ERRORLEVEL={errorlevel}\r\n".encode(), 1)) \
        if errorlevel else None
    r = run(m, "/s", sections=FRAME + ("17",), settings={f"netsh__{f}": "fail" for f in fail}, edit=edit)

    folder = "sysnative" if bits == 64 and m.real_32bit_view else "system32"
    assert r.programs("netsh") == [f"c:\\windows\\{folder}\\netsh.exe"] * 2
    log = r.log()
    j, k = log.index("Resetting TCP/IP..."), log.index("Resetting Winsock...")
    assert log[j + 2:k] == (IP_FAILED if "ip" in fail else IP_REPORT) + [""]
    assert log[k:log.index("Logging system information...")] == \
        ["Resetting Winsock...", ""] + ([WINSOCK_FAILED] if "winsock" in fail else [])
    out = console(r)
    assert (WINSOCK_FAILED in out) == ("winsock" in fail)
    assert ("Sucessfully reset the Winsock Catalog." in out) == ("winsock" not in fail)


# --- service start types ---------------------------------------------------------------------

START = {"demand": (3, None), "auto": (2, 0), "delayed-auto": (2, 1), "Disabled": (4, None)}
WRONG = {"demand": 4, "auto": 3, "delayed-auto": 4, "Disabled": 2}
# Services of the table that this machine lacks, as a Windows version lacks some.
ABSENT = {"AxInstSV", "Fax", "HomeGroupListener", "MDM", "Mcx2Svc", "WwanSvc"}


def table():
    """{service: start type keyword} in table order."""
    cat = load(ROOT / "script").catalogues["starttypes"]
    return {e.name: s.title.split()[0] for s in cat.seams for e in s.entries}


def test_start_types_table():
    """Every service of the table that exists gets its start type, whatever it
    had; the three mended lines set theirs; Wlansvc and services outside the
    table keep theirs; no sc runs for a service that is not there."""
    rows = table()
    assert len(rows) == 139
    m = new_machine("start-types", Kind())
    present = {n: WRONG[t] for n, t in rows.items() if n not in ABSENT}
    mended = {"PNRPAutoReg": 2, "WinHttpAutoProxySvc": 4, "UmRdpService": 4}
    kept = {"Wlansvc": 2, "Keeper": 4}
    register_services(m, {**present, **mended, **kept})
    r = run(m, "/s", sections=FRAME + ("18",))
    after = {k.lower(): v for k, v in start_types(m).items()}
    m.stop()
    got = {n: (after[n.lower()][0], after[n.lower()][1] if rows[n] in ("auto", "delayed-auto") else None)
           for n in present}
    assert got == {n: START[rows[n]] for n in present}
    assert {n: after[n.lower()][0] for n in mended} == dict.fromkeys(mended, 3)
    assert {n: after[n.lower()][0] for n in kept} == kept
    for n in ABSENT:
        assert n.lower() not in after
    want = {n: rows[n] for n in present} | dict.fromkeys(mended, "demand")
    assert sorted(calls(r, "sc"), key=str.lower) == sorted((f"sc config {n} start= {t}" for n, t in want.items()),
                                                          key=str.lower)
    log = r.log()
    i = log.index("Resetting Services... ")
    assert log[i:i + 3] == ["Resetting Services... ", "", "Logging system information..."]
    out = console(r)
    i = out.index("Repairing Settings")
    assert out[i:i + 2] == ["Repairing Settings", "Resetting Services"]


# --- prefetch, proxy, Internet Explorer ---------------------------------------------------------

@pytest.mark.parametrize("prefetch, proxy", [
    pytest.param(True, True, id="all-there"),
    pytest.param(False, True, id="no-prefetch-folder"),
    pytest.param(True, False, id="no-proxy-value"),
])
def test_prefetch_proxy_ie(prefetch, proxy):
    m = machine("prefetch")
    if not prefetch:
        shutil.rmtree(m.path("C:\\Windows\\Prefetch"))
    if not proxy:
        m.run("C:\\windows\\system32\\reg.exe", "delete", "HKCU\\" + INTERNET_SETTINGS, "/v", "ProxyEnable", "/f")
        m.stop()
    m.put("C:\\keep.txt", CANARY)
    m.put("C:\\Windows\\keep.pf", CANARY)
    cache = "C:\\users\\root\\AppData\\Local\\Microsoft\\Windows\\INetCache"
    m.put("C:\\users\\root\\AppData\\Local\\Microsoft\\Windows\\Notes\\keep.txt", CANARY)
    # 17 leaves the root of C: current, where a stray delete would hit the script
    r = run(m, "/s", sections=FRAME + ("17", "19"))

    removed = {x.lower() for x in r.diff.removed}
    want = {p.lower() for p in PREFETCH} if prefetch else set()
    want |= {x.lower() for x in r.diff.removed if x.lower().startswith(cache.lower() + "\\")}
    assert removed == want, r.diff.report()
    assert any(x.lower().startswith(cache.lower() + "\\") for x in removed)      # the cache was emptied
    assert m.path(cache).is_dir()
    for kept in ("C:\\keep.txt", "C:\\Windows\\keep.pf", "C:\\users\\root\\AppData\\Local\\Microsoft\\Windows\\Notes\\keep.txt"):
        assert m.path(kept).read_bytes() == CANARY, kept
    if prefetch:
        for p in PREFETCH_KEPT:
            assert m.exists(p), p
    assert m.reg_query("HKCU\\" + INTERNET_SETTINGS, "ProxyEnable") == "0x0"
    assert m.reg_query("HKCU\\" + INTERNET_SETTINGS, "ProxyServer") == "127.0.0.1:8877"
    assert calls(r, "rundll32") == ["rundll32 InetCpl.cpl,ClearMyTracksByProcess 4351"]
    page = m.run("C:\\windows\\system32\\reg.exe", "query", "HKCU\\" + IE_MAIN, "/v", "Start Page").stdout
    assert f"REG_SZ    {HIJACKED_START_PAGE}" in page           # recorded, never changed
    log = r.log()
    i = log.index("Cleaning prefetch folder...")
    assert log[i:i + 6] == ["Cleaning prefetch folder...", "", "Disabling IE proxy...", "", "Cleaning IE...", ""]
    page = log[i + 6:log.index("Logging system information...")]
    assert page[0] == "IE Homepage:" and page[-1] == ""
    assert any(l.split()[:4] == ["Start", "Page", "REG_SZ", HIJACKED_START_PAGE] for l in page)
    out = console(r)
    i = out.index("Cleaning web browsers")
    assert out[i:i + 2] == ["Cleaning web browsers", "Cleaning Internet Explorer"]
    assert not m.exists("C:\\DUV\\Cleaned.txt") or m.read("C:\\DUV\\Cleaned.txt") == ""   # del without /s: no report


# --- Windows Update ----------------------------------------------------------------------------

LIBRARIES = [e.name for e in load(ROOT / "script").catalogues["updatelibraries"].entries]
SYSNATIVE = "C:\\Windows\\Sysnative"


@pytest.mark.parametrize("store, bits", [
    pytest.param(True, 32, id="store-one-system-folder"),
    pytest.param(False, 64, id="no-store"),
    pytest.param(True, 64, id="store-64-bit-view"),
])
def test_windows_update_repair(store, bits):
    # The 32-bit lane for the 64-bit Windows, whose 64-bit tools are reached
    # through Sysnative; a 32-bit Windows has no alias and the same text runs.
    # (Not a matter of order: where 32-bit programs are emulated, Wine's 32-bit
    # BITS service host crashes, and a bare "net start bits" fails the same.)
    m = machine("update", Kind(bits=bits), lane="32" if bits == 64 else "64")
    if not store:
        shutil.rmtree(m.path("C:\\Windows\\SoftwareDistribution"))
    # The 32-bit interpreter of a 64-bit Windows reaches the 64-bit tools through
    # the alias Sysnative. Where the bench has no 32-bit programs (expected
    # divergence: a 64-bit interpreter, no alias), a folder with the stand-ins in
    # it takes the alias's place.
    sysnative = bits == 64
    if sysnative and not m.real_32bit_view:
        m.mkdir(SYSNATIVE)
        for tool in ("regsvr32", "reg", "wuauclt"):
            shutil.copy2(m.path(f"C:\\windows\\system32\\{tool}.exe"), m.path(f"{SYSNATIVE}\\{tool}.exe"))
    m.put("C:\\keep.txt", CANARY)
    reg.append(m.prefix / "system.reg", "System\\CurrentControlSet\\Services\\wuauserv", {"Start": 3})
    m.settings(timeout__max_wait=0)
    m.boot()
    # The update service runs, and a service that depends on it: its stop must
    # not wait for a Y/N answer.
    m.put("C:\\SimBench\\dep.bat", 'sc create UpdateHelper binPath= "C:\\windows\\system32\\termsv.exe" depend= wuauserv\r\n'
          "net start wuauserv\r\nnet start UpdateHelper\r\n")
    m.run("C:\\windows\\system32\\cmd.exe", "/c", "C:\\SimBench\\dep.bat")
    m.put("C:\\SimBench\\journal.txt", b"")
    r = run(m, "/s", sections=FRAME + ("21",), boot=False)
    pingid = m.reg_query("HKLM\\" + UPDATE_KEY, "PingID")
    other = m.reg_query("HKLM\\" + UPDATE_KEY, "SusClientId")
    m.stop()

    removed = sorted(x.lower() for x in r.diff.removed)
    assert removed == (sorted(p.lower() for p in UPDATE_STORE) if store else [])
    if store:
        for p in UPDATE_STORE_KEPT:
            assert m.exists(p), p
    assert m.path("C:\\keep.txt").read_bytes() == CANARY
    assert pingid is None and other == "kept"

    # services stopped, libraries registered (again from the 64-bit folder where
    # there is one), services started, the client asked: each once, in order
    want = ["net stop wuauserv /y", "net stop bits /y"]
    want += [f"regsvr32 /s C:\\windows\\System32\\{n}" for n in LIBRARIES] * (2 if sysnative else 1)
    want += ["net start ccmexec", "net start bits", "net start wuauserv", "wuauclt /resetauthorization /detectnow"]
    assert calls(r, "net", "regsvr32", "wuauclt") == want
    from_sysnative = [c for t, c in r.journal if t in ("regsvr32", "wuauclt") and c.lower().startswith(SYSNATIVE.lower())]
    assert len(from_sysnative) == ((len(LIBRARIES) + 1) if sysnative else 0)
    log = r.log()
    i = log.index("Resetting Windows Update...")
    block = log[i:log.index("Logging system information...")]
    assert block[:2] == ["Resetting Windows Update...", ""] and block[-1] == ""
    # the service that depends on the update service is stopped first, without
    # a question (the stand-in would take a missing answer as no)
    assert "   UpdateHelper" in block and "Do you want to continue this operation? (Y/N) [N]: " not in r.stdout
    assert block.index("The UpdateHelper service was stopped successfully.") < block.index(
        "The Automatic Updates service was stopped successfully.")
    stopped = block.index("The Automatic Updates service was stopped successfully.")
    started = block.index("The Automatic Updates service was started successfully.")
    assert stopped < started
    assert any("operation completed successfully" in l for l in block[stopped:started])
    out = console(r)
    assert "The BITS Service service was started successfully." in out
    assert out.count("Repairing Windows Update") == 1 and log.count("Resetting Windows Update...") == 1
    assert not m.exists("C:\\DUV\\Cleaned.txt") or m.read("C:\\DUV\\Cleaned.txt") == ""


IP_PARTIAL = ["Resetting Global, OK!", "Resetting Interface, failed.", "Access is denied.", "",
              "Resetting Unicast Address, OK!", "Resetting , failed.", "Access is denied.", "",
              "Resetting Route, OK!", "Restart the computer to complete this action."]
IN_PART = ["The TCP/IP reset failed in part; netsh reset the rest. What it could not reset:",
           "  Resetting Interface, failed.", "  Access is denied.", "  Resetting , failed.", "  Access is denied."]


# (how the TCP/IP reset ends, whether the Winsock reset fails, the main-log
# lines after the TCP/IP report, the end mark for the launcher). A reset that
# fails in part (Windows 8.1 and 10 often refuse one key: "Access is
# denied.") says what it could not reset, whatever its exit code; every reset
# that changed anything asks for a restart.
@pytest.mark.parametrize("ip, winsock_fails, verdict, mark", [
    pytest.param("ok", False, [], "restart", id="both-reset"),
    pytest.param("partial", False, IN_PART, "restart", id="tcp-ip-in-part"),
    pytest.param("partial-exit-0", True, IN_PART, "restart", id="tcp-ip-in-part-exit-0-winsock-fails"),
    pytest.param("fail", True, ["The TCP/IP reset failed."], "complete", id="neither"),
    pytest.param("fail", False, ["The TCP/IP reset failed."], "restart", id="winsock-only"),
])
def test_the_network_resets_verdict(ip, winsock_fails, verdict, mark):
    m = machine("reset-verdict")
    settings = {"netsh__ip": ip} if ip != "ok" else {}
    if winsock_fails:
        settings["netsh__winsock"] = "fail"
    r = run(m, "/s", sections=FRAME + ("17",), settings=settings, env={"_DuvRun": "run-1"})

    log = r.log()
    j, k = log.index("Resetting TCP/IP..."), log.index("Resetting Winsock...")
    report = {"ok": IP_REPORT, "fail": IP_FAILED[:3]}.get(ip, IP_PARTIAL)
    assert log[j + 2:k] == report + verdict + [""]
    assert (WINSOCK_FAILED in log) == winsock_fails
    # the interfaces were reset unless the reset failed whole
    assert m.reg_query("HKLM\\" + DNS_INTERFACE, "EnableDHCP") == ("0x0" if ip == "fail" else "0x1")
    assert m.read("C:\\DUV\\Finished.txt").strip() == f"run-1 {mark}"
    # the report's working files do not stay
    assert not m.exists("C:\\DUV\\ip-reset.txt") and not m.exists("C:\\DUV\\ip-failed.txt")


def test_no_end_mark_without_the_launcher():
    """The script run on its own (no run named by a launcher) leaves no mark."""
    m = machine("no-mark")
    r = run(m, "/s", sections=FRAME + ("17",))
    assert r.log()[-2:] == ["--End of File--", ""]
    assert not m.exists("C:\\DUV\\Finished.txt")
