"""What DUV.exe is, as Windows and the user see it, read from the built file."""
import struct
import subprocess

import pefile
import pytest

from conftest import built

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


@pytest.fixture(scope="module")
def exe(build):
    return built(build / "shipping" / "duv" / "DUV.exe")


@pytest.fixture(scope="module")
def pe(exe):
    return pefile.PE(str(exe))


def resources(pe, rtype):
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id == rtype:
            return entry.directory.entries
    return []


def data_of(pe, entry):
    leaf = entry.directory.entries[0].data.struct
    return pe.get_data(leaf.OffsetToData, leaf.Size)


def test_console_program_for_i386(pe):
    assert pe.FILE_HEADER.Machine == 0x14C
    assert pe.OPTIONAL_HEADER.Magic == 0x10B                     # PE32
    assert pe.OPTIONAL_HEADER.Subsystem == 3                     # console
    assert pe.FILE_HEADER.TimeDateStamp == 0                     # pinned for reproducible builds


def test_imports_only_libraries_windows_always_takes_from_its_system_folder(pe):
    """Windows looks for any other library first in the folder the program
    runs from (the user's Downloads): only its known libraries of every
    version from Vista on are imported. Besides kernel32 and the C runtime:
    security descriptors, tokens and the registry (advapi32), the shell's
    window and Safe Mode (user32); nothing delay-loaded. (userenv is loaded
    at run time from the system folder by its full path.)"""
    dlls = sorted(e.dll.decode().lower() for e in pe.DIRECTORY_ENTRY_IMPORT)
    assert dlls == ["advapi32.dll", "kernel32.dll", "msvcrt.dll", "user32.dll"]
    assert not hasattr(pe, "DIRECTORY_ENTRY_DELAY_IMPORT")


def test_manifest_asks_for_administrator_rights(pe):
    """One manifest, the one Windows reads when it starts the program (1):
    requireAdministrator, no access to other programs' windows."""
    import xml.etree.ElementTree as ET
    manifests = resources(pe, RT_MANIFEST)
    assert [m.id for m in manifests] == [1]
    root = ET.fromstring(data_of(pe, manifests[0]))
    levels = [e.attrib for e in root.iter() if e.tag.endswith("}requestedExecutionLevel")]
    assert levels == [{"level": "requireAdministrator", "uiAccess": "false"}]


def test_icon_group_id_with_three_32_bit_images_and_masks(pe):
    groups = resources(pe, RT_GROUP_ICON)
    assert [str(g.name) for g in groups] == ["ID"]
    grp = data_of(pe, groups[0])
    _, _, count = struct.unpack_from("<HHH", grp)
    assert count == 3
    icons = {e.id: data_of(pe, e) for e in resources(pe, RT_ICON)}
    sizes = []
    for i in range(count):
        w, h, _, _, planes, bits, size, icon_id = struct.unpack_from("<BBBBHHIH", grp, 6 + 14 * i)
        img = icons[icon_id]
        hdr_size, bw, bh, _, bcount = struct.unpack_from("<IiiHH", img)
        assert (hdr_size, bw, bh, bcount, bits) == (40, w, 2 * w, 32, 32)   # BMP with its mask
        mask_row = (w + 31) // 32 * 4
        assert len(img) == size == 40 + w * h * 4 + mask_row * h
        sizes.append(w)
    assert sizes == [16, 32, 48]


def test_version_resource(pe):
    fixed = pe.VS_FIXEDFILEINFO[0]
    assert (fixed.FileVersionMS, fixed.FileVersionLS) == (0x00010000, 0)
    assert (fixed.ProductVersionMS, fixed.ProductVersionLS) == (0x00010000, 0)
    assert (fixed.FileFlagsMask, fixed.FileFlags, fixed.FileOS, fixed.FileType, fixed.FileSubtype) == (0, 0, 0, 0, 0)
    info = {fi.Key: fi for fi in (x for group in pe.FileInfo for x in group)}
    tables = info[b"StringFileInfo"].StringTable
    assert [t.LangID for t in tables] == [b"040904E4"]
    assert list(tables[0].entries.items()) == [
        (b"CompanyName", b"Virelane"), (b"FileDescription", b"PUP Removal Tool"),
        (b"FileVersion", b"1.0"), (b"InternalName", b"DUV"),
        (b"OriginalFilename", b"DUV.exe"), (b"ProductName", b"Virelane Removal Tool"),
        (b"ProductVersion", b"129")]
    assert info[b"VarFileInfo"].Var[0].entry == {b"Translation": "0x0809 0x04e4"}


def test_script_embedded_unchanged_and_zero_terminated(exe, build):
    text = built(build / "shipping" / "DUV.txt").read_bytes()
    data = exe.read_bytes()
    at = data.find(text)
    assert at > 0 and data.find(text, at + 1) == -1
    assert data[at + len(text)] == 0
    assert text.endswith(b"\r\nexit")


def test_reproducible_build(root, build, tmp_path):
    """A clean build from the same sources, in another folder, gives the bytes
    of the build the suite runs (made as ./dev makes it; ./dev test builds
    first, so the two are of the same sources)."""
    ours = (built(build / "shipping" / "duv" / "DUV.exe").read_bytes(),
            built(build / "shipping" / "DUV.txt").read_bytes())
    d = tmp_path / "again"
    subprocess.run(["cmake", "-S", str(root), "-B", str(d), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    f"-DCMAKE_TOOLCHAIN_FILE={root}/cmake/i686-w64-mingw32.cmake"],
                   check=True, capture_output=True)
    subprocess.run(["cmake", "--build", str(d), "--target", "duv"], check=True, capture_output=True)
    again = ((d / "duv" / "DUV.exe").read_bytes(), (d / "DUV.txt").read_bytes())
    differ = [name for name, a, b in zip(("DUV.exe", "DUV.txt"), again, ours) if a != b]
    assert not differ, f"{differ} differ from the build in {build / 'shipping'} (one older than the sources?)"
