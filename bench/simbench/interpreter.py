"""The command interpreter of the simulated machines.

Wine 8's own `cmd` differs from Windows where the script cares: it runs the right
side of `&&` after a failure, holds `if exist FILE\\` true for a file, and skips
the rest of a block after a `for /D` that matched nothing. The `cmd.exe` of
Wine 10 (a Windows program, shipped in Debian 13's `libwine` package; its i386
package holds the 32-bit one) has none of these and runs in Wine 8's prefixes.

    python3 -m simbench.interpreter fetch DIR

fetches both with apt from the archive that the system's own apt sources name,
for the newer suite only, through a private apt configuration under DIR (the
system's sources and state are not touched), checks them against the pinned
checksums and leaves DIR/x86_64/cmd.exe and DIR/i386/cmd.exe.
"""
from __future__ import annotations

import hashlib
import re
import shutil
import subprocess
import sys
from pathlib import Path

SUITE = "trixie"
PACKAGE = "libwine"
VERSION = "10.0~repack-6"
# The files as the package holds them; what lands in a machine is these bytes
# with Wine's built-in marker cleared (see `native_copy`).
FILES = {
    "x86_64": ("usr/lib/x86_64-linux-gnu/wine/x86_64-windows/cmd.exe",
               "2320c17588f3988b11479de2d001dcc0fb5491073e75eec3bceeb296ab5bc6c7", "amd64"),
    "i386": ("usr/lib/i386-linux-gnu/wine/i386-windows/cmd.exe",
             "fbad04a8b0b34f2550c8b748a5aa2886e493a0b70491578c633e483f11e3146c", "i386"),
}
KEYRING = "/usr/share/keyrings/debian-archive-keyring.gpg"
_BUILTIN_MARK = b"Wine builtin DLL"


def sha256(p: Path) -> str:
    return hashlib.sha256(p.read_bytes()).hexdigest()


def have(dest: Path) -> bool:
    return all((dest / half / "cmd.exe").exists() and sha256(dest / half / "cmd.exe") == FILES[half][1]
               for half in FILES)


def native_copy(src: Path, dst: Path) -> None:
    """Wine loads a file that carries its built-in marker from its own library
    folder instead (Wine 8's cmd); without the marker the file is taken as the
    Windows program it is."""
    data = bytearray(src.read_bytes())
    if data[0x40:0x40 + len(_BUILTIN_MARK)] == _BUILTIN_MARK:
        data[0x40:0x60] = bytes(32)
    dst.write_bytes(bytes(data))


def _archive_uri() -> str:
    """The Debian archive the system's apt sources name (not its security archive)."""
    texts = []
    for p in [Path("/etc/apt/sources.list"), *sorted(Path("/etc/apt/sources.list.d").glob("*"))]:
        if p.is_file() and p.suffix in ("", ".list", ".sources"):
            texts.append(p.read_text(errors="replace"))
    text = "\n".join(texts)
    uris = re.findall(r"^\s*URIs:\s*(\S+)", text, re.M)
    uris += re.findall(r"^\s*deb\s+(?:\[[^\]]*\]\s+)?(\S+)\s+\S+", text, re.M)
    for u in uris:
        if "security" not in u and "debian" in u:
            return u.rstrip("/")
    raise SystemExit("no Debian archive among the system's apt sources")


def fetch(dest: Path) -> None:
    dest = Path(dest).resolve()
    if have(dest):
        return
    work = dest / "apt"
    for d in ("state/lists/partial", "cache/archives/partial", "etc", "debs"):
        (work / d).mkdir(parents=True, exist_ok=True)
    (work / "state" / "status").touch()
    (work / "etc" / "sources.list").write_text(
        f"deb [signed-by={KEYRING} arch=amd64,i386] {_archive_uri()} {SUITE} main\n")
    opts = []
    for k, v in (("Dir::State", work / "state"), ("Dir::State::status", work / "state" / "status"),
                 ("Dir::Cache", work / "cache"), ("Dir::Etc::SourceList", work / "etc" / "sources.list"),
                 ("Dir::Etc::SourceParts", "/dev/null"), ("APT::Architectures::", "amd64"),
                 ("APT::Architectures::", "i386"), ("APT::Sandbox::User", "root")):
        opts += ["-o", f"{k}={v}"]
    print(f"Fetching the command interpreter of Wine 10 ({PACKAGE} {VERSION}, {SUITE}) for the simulated machines")
    subprocess.run(["apt-get", *opts, "-q", "update"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["apt-get", *opts, "-q", "download",
                    *(f"{PACKAGE}:{arch}={VERSION}" for _, _, arch in FILES.values())],
                   check=True, cwd=work / "debs", stdout=subprocess.DEVNULL)
    for half, (member, digest, arch) in FILES.items():
        deb = work / "debs" / f"{PACKAGE}_{VERSION.replace(':', '%3a')}_{arch}.deb"
        data = _member(deb, member)
        got = hashlib.sha256(data).hexdigest()
        if got != digest:
            raise SystemExit(f"{deb.name}: {member} has checksum {got}, pinned {digest}")
        (dest / half).mkdir(parents=True, exist_ok=True)
        (dest / half / "cmd.exe").write_bytes(data)
    shutil.rmtree(work)


def _member(deb: Path, member: str) -> bytes:
    """One file of a Debian package (dpkg-deb unpacks the data archive)."""
    deb_tar = subprocess.Popen(["dpkg-deb", "--fsys-tarfile", str(deb)], stdout=subprocess.PIPE)
    out = subprocess.run(["tar", "-xO", "./" + member], stdin=deb_tar.stdout,
                         capture_output=True).stdout
    deb_tar.stdout.close()
    deb_tar.wait()
    if not out:
        raise SystemExit(f"{deb.name} has no {member}")
    return out


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "fetch":
        raise SystemExit(__doc__)
    fetch(Path(sys.argv[2]))
