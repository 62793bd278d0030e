#!/usr/bin/env python3
"""check_zip.py CPACK_CONFIG OUTPUT_DIR VERSION ICON: cpack makes the ZIP of
the Windows build, which must unpack to one folder named like the ZIP
holding exactly the program, its guard, README.txt and LICENSE.txt; the two
texts with Windows' line ends; both programs stripped and needing no DLL
beyond Windows' own; zudu.exe with a version resource of VERSION and the
icon drawn into ICON (the .ico the build made)."""

import os
import re
import shutil
import struct
import subprocess
import sys
import zipfile

import pefile

WINDOWS_DLLS = {"kernel32.dll", "msvcrt.dll", "user32.dll", "advapi32.dll"}


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def check_layout(archive, folder):
    names = sorted(archive.namelist())
    expected = sorted(folder + "/" + name
                      for name in ("zudu.exe", "zudu-guard.exe", "README.txt", "LICENSE.txt"))
    # A folder entry of its own may come with the files.
    check([name for name in names if name != folder + "/"] == expected,
          "the ZIP holds %s, not %s" % (names, expected))


def check_line_ends(path):
    text = open(path, "rb").read()
    check(text.endswith(b"\r\n"), "%s does not end with CR LF" % path)
    bare = re.search(rb"(?<!\r)\n|\r(?!\n)", text)
    check(not bare, "%s has a line end that is not CR LF at byte %d"
          % (path, bare.start() if bare else 0))
    check(b"@" not in text, "%s keeps a variable of CMake's: %r" % (path, text[:200]))


def check_program(path):
    objdump = subprocess.run(["x86_64-w64-mingw32-objdump", "-h", "-p", path],
                             capture_output=True, text=True, check=True).stdout
    check("debug_info" not in objdump, "%s keeps its debugging information" % path)
    # Linked statically: no DLL of the compiler's runtime (libstdc++, libgcc,
    # winpthread) is needed, only Windows' own.
    dlls = re.findall(r"DLL Name: (\S+)", objdump)
    extra = [dll for dll in dlls if dll.lower() not in WINDOWS_DLLS]
    check(not extra, "%s needs %s" % (path, extra))
    return dlls


def version_strings(image):
    strings = {}
    for info in getattr(image, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                strings.update({key.decode(): value.decode() for key, value in
                                table.entries.items()})
    return strings


def check_resources(path, version, icon_path):
    image = pefile.PE(path)
    strings = version_strings(image)
    for key, value in (("ProductName", "ZUDU"), ("ProductVersion", version),
                       ("FileVersion", version), ("OriginalFilename", "zudu.exe")):
        check(strings.get(key) == value, "%s: %s is %r, not %r" % (path, key, strings.get(key),
                                                                 value))
    for key in ("FileDescription", "LegalCopyright"):
        check(strings.get(key), "%s has no %s" % (path, key))
    fixed = image.VS_FIXEDFILEINFO[0]
    numbers = [fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xFFFF, fixed.FileVersionLS >> 16]
    check(".".join(map(str, numbers)) == version,
          "%s: the fixed file version is %s" % (path, numbers))
    # The icon: the image in the .ico the build drew is the one resource of
    # type RT_ICON.
    icons = [entry for entry in image.DIRECTORY_ENTRY_RESOURCE.entries
             if entry.id == pefile.RESOURCE_TYPE["RT_ICON"]]
    check(len(icons) == 1 and len(icons[0].directory.entries) == 1,
          "%s: not one icon image" % path)
    data_entry = icons[0].directory.entries[0].directory.entries[0].data.struct
    resource = image.get_data(data_entry.OffsetToData, data_entry.Size)
    ico = open(icon_path, "rb").read()
    size, offset = struct.unpack_from("<II", ico, 6 + 8)
    check(resource == ico[offset:offset + size], "%s: the icon is not %s" % (path, icon_path))
    width, height = struct.unpack_from("<ii", resource, 4)
    check((width, height) == (32, 64), "%s: the icon is %d by %d" % (path, width, height // 2))
    return strings


def main():
    config, output, version, icon_path = sys.argv[1:5]
    shutil.rmtree(output, ignore_errors=True)
    subprocess.run(["cpack", "--config", config, "-B", output], check=True,
                   stdout=subprocess.DEVNULL)
    zip_name = "zudu-%s-windows-x64.zip" % version
    zip_path = os.path.join(output, zip_name)
    try:
        check(os.path.isfile(zip_path), "no %s in %s: %s" % (zip_name, output, os.listdir(output)))
        folder = zip_name[:-len(".zip")]
        with zipfile.ZipFile(zip_path) as archive:
            check_layout(archive, folder)
            archive.extractall(os.path.join(output, "unpacked"))
        unpacked = os.path.join(output, "unpacked", folder)
        for name in ("README.txt", "LICENSE.txt"):
            check_line_ends(os.path.join(unpacked, name))
        program = os.path.join(unpacked, "zudu.exe")
        dlls = check_program(program)
        check_program(os.path.join(unpacked, "zudu-guard.exe"))
        strings = check_resources(program, version, icon_path)
    except Failure as failure:
        print("FAIL: %s" % failure)
        return 1
    print("%s: zudu.exe of %d bytes, version %s (%s), needing %s"
          % (zip_name, os.path.getsize(program), strings["ProductVersion"],
             strings["FileDescription"], " ".join(dlls)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
