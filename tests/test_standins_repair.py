"""The stand-ins of the repair tools: each does to the machine what the Windows
tool does to the state the tests read. One machine runs every call below in
one batch; each case names the Windows behaviour it imitates."""
import pytest

from machines import new_machine
from simbench import reg
from simbench.machine import Kind
from simbench.seeding import register_services, start_types
from simbench.seeds import CANARY

ITF = "System\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\{00000000-1111-2222-3333-444444444444}"
LOCAL = "C:\\users\\root\\AppData\\Local\\Microsoft\\Windows"

# (case, command line, exit code, what the output holds)
CALLS = [
    ("start-type demand", "sc config SvcA start= demand", 0, "[SC] ChangeServiceConfig SUCCESS"),
    ("start-type delayed-auto", "sc config SvcB start= delayed-auto", 0, "SUCCESS"),
    ("start-type auto clears delayed", "sc config SvcC start= auto", 0, "SUCCESS"),
    ("start-type keyword in any case", "sc config SvcD start= Disabled", 0, "SUCCESS"),
    ("no such service", "sc config NoSuchSvc start= demand", 1060, "[SC] OpenService FAILED 1060"),
    ("no start type: usage, nothing changed", "sc config SvcE start=", 1639, "USAGE"),
    ("a name broken in two: usage", "sc config SvcE x start= demand", 1639, "USAGE"),
    ("other requests: Wine's sc", "sc query SvcA", 0, "SERVICE_NAME: SvcA"),
    ("dependants: a missing answer is no", "net stop wuauserv", 2, "Do you want to continue this operation? (Y/N) [N]"),
    ("dependants stopped first with /y", "net stop wuauserv /y", 0, "The Helper service was stopped successfully."),
    ("not started", "net stop wuauserv", 2, ""),
    ("start", "net start wuauserv", 0, "The Automatic Updates service was started successfully."),
    ("DNS cache flushed", "ipconfig /flushdns", 0, "Successfully flushed the DNS Resolver Cache."),
    ("configuration of a PC without adapters", "ipconfig /all", 0, "   Node Type . . . . . . . . . . . . : Hybrid"),
    ("TCP/IP reset, a further word is its log file", "netsh int ip reset 1", 0, "Resetting Interface, OK!"),
    ("Winsock reset", "netsh winsock reset", 0, "Sucessfully reset the Winsock Catalog."),
    ("unknown netsh command", "netsh int ip frobnicate", 1, "The following command was not found"),
    ("temporary Internet files only (0x8)", "rundll32 InetCpl.cpl,ClearMyTracksByProcess 8", 0, ""),
    ("update client", "wuauclt /resetauthorization /detectnow", 0, ""),
    ("registration of a missing library fails (exit 3)", "regsvr32 /s C:\\windows\\system32\\nosuch.dll", 3, ""),
]


@pytest.fixture(scope="module")
def ran():
    m = new_machine("standins-repair", Kind())
    register_services(m, {"SvcA": 4, "SvcB": 4, "SvcC": (2, 1), "SvcD": 2, "SvcE": 2})
    reg.append(m.prefix / "system.reg", ITF, {"EnableDHCP": 0, "NameServer": "203.0.113.53"})
    for folder in ("INetCache\\IE", "INetCookies", "History"):
        m.put(f"{LOCAL}\\{folder}\\item.dat", CANARY)
    lines = ["@echo off", "cd /d C:\\Work",
             'sc create Helper binPath= "C:\\windows\\system32\\termsv.exe" depend= wuauserv >nul',
             "net start wuauserv >nul", "net start Helper >nul"]
    for i, (_, cmd, _, _) in enumerate(CALLS):
        lines += [f"echo ==== {i}", f"{cmd} 2>&1 <nul", f"echo ==== rc %errorlevel%"]
    m.put("C:\\Work\\keep.txt", CANARY)
    m.put("C:\\Work\\t.bat", "\r\n".join(lines) + "\r\n")
    r = m.run("C:\\windows\\system32\\cmd.exe", "/c", "C:\\Work\\t.bat", cwd="C:\\Work", timeout=300)
    types = start_types(m)
    nameserver = m.reg_query("HKLM\\" + ITF, "EnableDHCP")
    m.stop()
    out, current = {}, None
    for line in r.stdout.splitlines():
        if line.startswith("==== rc "):
            out[current] = (int(line.split()[-1]), out[current][1])
        elif line.startswith("==== "):
            current = int(line.split()[1])
            out[current] = (None, "")
        elif current is not None:
            out[current] = (None, out[current][1] + line + "\n")
    return m, out, types, nameserver


@pytest.mark.parametrize("i", range(len(CALLS)), ids=[c[0] for c in CALLS])
def test_call(ran, i):
    _, out, _, _ = ran
    _, _, code, text = CALLS[i]
    assert out[i][0] == code, out[i]
    assert text in out[i][1]


def test_state_after_the_calls(ran):
    m, _, types, dhcp = ran
    # the start types as the service manager keeps them in the registry
    assert types["SvcA"][0] == 3 and types["SvcB"] == (2, 1) and types["SvcC"] == (2, 0)
    assert types["SvcD"][0] == 4 and types["SvcE"][0] == 2
    # the TCP/IP reset back to automatic configuration, and its log file named 1
    assert dhcp == "0x1" and m.read("C:\\Work\\1").startswith("Resetting Global, OK!")
    # 0x8 empties the temporary Internet files only; the folders stay
    assert not m.exists(f"{LOCAL}\\INetCache\\IE") and m.path(f"{LOCAL}\\INetCache").is_dir()
    assert m.exists(f"{LOCAL}\\INetCookies\\item.dat") and m.exists(f"{LOCAL}\\History\\item.dat")
    assert m.path("C:\\Work\\keep.txt").read_bytes() == CANARY
    # every call is in the journal as it was made
    made = [c for t, c in m.journal() if t in ("sc", "net", "ipconfig", "netsh", "rundll32", "wuauclt", "regsvr32")]
    for _, cmd, _, _ in CALLS:
        assert any(c.strip() == cmd for c in made), cmd
