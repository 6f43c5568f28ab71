"""The launcher's overhead: DUV.exe running a script against cmd.exe /c running
the same script, on the same machine, in the same run."""
import statistics
import time
from pathlib import Path


def run(build: Path) -> None:
    from machines import bench, new_machine
    m = new_machine("bench-launcher")
    m.mkdir("C:\\probe")
    win = m.install_launcher(bench().launcher(probe=True), "C:\\Tools\\DUV.exe")
    script = (build / "bench" / "probe" / "DUV.txt").read_bytes()
    m.run("C:\\windows\\system32\\cmd.exe", "/c", "ver")            # machine up
    launcher, direct = [], []
    for _ in range(5):
        t0 = time.monotonic()
        m.run(win, "/s", cwd="C:\\Tools")
        launcher.append(time.monotonic() - t0)
        m.put("C:\\DUV.bat", script)
        t0 = time.monotonic()
        m.run("C:\\windows\\system32\\cmd.exe", "/c", "C:\\DUV.bat", "/s")
        direct.append(time.monotonic() - t0)
    m.stop()
    a, b = statistics.median(launcher), statistics.median(direct)
    print(f"DUV.exe /s running the probe script: {a * 1000:.0f} ms (median of 5)")
    print(f"cmd.exe /c C:\\DUV.bat /s:             {b * 1000:.0f} ms (median of 5)")
    print(f"launcher overhead ratio:              {a / b:.2f}")
