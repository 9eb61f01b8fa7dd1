"""Checks the Windows zip as a player gets it: its two files, and the program's PE headers,
imports, resources and manifest.

Usage: windowspackagecheck.py ZIP VERSION
"""
import io
import re
import sys
import zipfile

import pefile

zip_path, version = sys.argv[1], sys.argv[2]
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


with zipfile.ZipFile(zip_path) as archive:
    names = sorted(archive.namelist())
    check(names == ["README.txt", "muruteka.exe"],
          f"the zip holds {names}, not muruteka.exe and README.txt")
    exe = archive.read("muruteka.exe") if "muruteka.exe" in names else b""
    readme = archive.read("README.txt").decode("utf-8") if "README.txt" in names else ""

# The text for players: what the game is, its keys, how to quit, that it is unsigned, that it
# writes nothing, how to remove it; with Windows' line ends, so that any editor shows lines.
for needed in ["rock-paper-scissors", "Num Lock", "Escape", "Close the window",
               "SmartScreen", "not signed", "writes nothing", "delete muruteka.exe", version]:
    check(needed in readme, f"README.txt does not say {needed!r}")
check("\n" not in readme.replace("\r\n", ""), "README.txt has lines that do not end in CRLF")

pe = pefile.PE(data=exe) if exe else None
if pe is not None:
    check(pe.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"],
          f"the program is for machine {pe.FILE_HEADER.Machine:#x}, not x86-64")
    check(pe.OPTIONAL_HEADER.Subsystem == pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"],
          "the program is no GUI program: a console would open beside it")
    characteristics = pe.OPTIONAL_HEADER.DllCharacteristics
    for flag in ["DYNAMIC_BASE", "HIGH_ENTROPY_VA", "NX_COMPAT"]:
        bit = pefile.DLL_CHARACTERISTICS["IMAGE_DLLCHARACTERISTICS_" + flag]
        check(characteristics & bit, f"the program lacks {flag}")
    check(pe.OPTIONAL_HEADER.DATA_DIRECTORY[5].Size > 0,
          "the program has no relocations, so ASLR cannot move it")

    # Windows' own DLLs only: nothing of MinGW's runtime may be needed beside the program.
    system = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "advapi32.dll",
              "shell32.dll", "comctl32.dll", "ole32.dll", "oleaut32.dll", "oleacc.dll",
              "ws2_32.dll"}
    imports = sorted(entry.dll.decode().lower() for entry in pe.DIRECTORY_ENTRY_IMPORT)
    strangers = [name for name in imports
                 if name not in system and not name.startswith("api-ms-win-")]
    check(not strangers, f"the program needs DLLs that Windows does not have: {strangers}")

    resources = {}
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in root.entries if root is not None else []:
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size)
                resources.setdefault(kind.id, []).append(data)
    icons = resources.get(pefile.RESOURCE_TYPE["RT_ICON"], [])
    check(len(icons) >= 5, f"the icon has {len(icons)} sizes, not the artwork's several")
    check(pefile.RESOURCE_TYPE["RT_GROUP_ICON"] in resources, "the program has no icon group")

    strings = {}
    for info in getattr(pe, "FileInfo", []) or []:
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    check(strings.get("FileVersion") == version and strings.get("ProductVersion") == version,
          f"the version information says {strings}, not version {version}")
    fixed = pe.VS_FIXEDFILEINFO[0] if getattr(pe, "VS_FIXEDFILEINFO", None) else None
    if check(fixed is not None, "the program has no fixed version information"):
        numbers = [fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF,
                   fixed.FileVersionLS >> 16]
        check(".".join(map(str, numbers)) == version,
              f"the fixed file version is {numbers}, not {version}")

    manifests = resources.get(pefile.RESOURCE_TYPE["RT_MANIFEST"], [])
    manifest = manifests[0].decode("utf-8") if check(manifests, "the program has no manifest") else ""
    for pattern, meaning in [
        (r'name="Microsoft\.Windows\.Common-Controls"[^>]*version="6\.0\.0\.0"',
         "common controls 6"),
        (r"<dpiAwareness[^>]*>\s*PerMonitorV2\s*<", "per-monitor DPI awareness (v2)"),
        (r'requestedExecutionLevel level="asInvoker"', "the rights of whoever starts it"),
    ]:
        check(re.search(pattern, manifest), f"the manifest does not ask for {meaning}")

if failures:
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    sys.exit(1)
print(f"{zip_path}: the program and its text; x86-64 GUI, ASLR (high entropy), DEP; "
      f"imports {', '.join(imports)}; {len(icons)} icon sizes, version {version}, manifest")
