"""A data folder whose disk is full, or which cannot be written, as a player's can be, for the shell
tests of what the game keeps then.

FullDisk: as root, the folder is a small tmpfs that a filler file fills up (writes then fail with
"No space left on device") and whose removal gives the room back; otherwise the game's file size
limit drops to 16 bytes (writes fail with "File too large"; the limit is the whole process's, so
every file it writes is refused, not only those in the folder) and goes back up.
ReadOnlyFolder: the immutable flag on the folder where the file system has it (root only), else,
for a user other than root, the folder's mode 0555.
"""

import errno
import fcntl
import os
import resource
import signal
import struct
import subprocess

FILLER = "filler"
FS_IOC_GETFLAGS = 0x80086601
FS_IOC_SETFLAGS = 0x40086602
FS_IMMUTABLE_FL = 0x10
TINY_LIMIT = 16  # bytes: every data file is longer


class FullDisk:
    def __init__(self, folder, size_kb=1024):
        self.folder = folder
        self.size_kb = size_kb
        self.mounted = False
        self.pid = None
        os.makedirs(folder, exist_ok=True)
        if os.geteuid() == 0:
            result = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size_kb}k,mode=0755", "tmpfs", folder],
                                    capture_output=True)
            self.mounted = result.returncode == 0
        self.refusal = "No space left on device" if self.mounted else "File too large"

    def how(self):
        return f"a {self.size_kb} KB tmpfs filled up" if self.mounted else f"a file size limit of {TINY_LIMIT} bytes"

    def preexec(self, full_from_start=False):
        """For the game's process, before it starts: a write past the size limit fails rather than
        raising SIGXFSZ (whose default action would end the game at once)."""
        def prepare():
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            if full_from_start and not self.mounted:
                resource.setrlimit(resource.RLIMIT_FSIZE, (TINY_LIMIT, resource.getrlimit(resource.RLIMIT_FSIZE)[1]))
        return prepare

    def started(self, pid):
        self.pid = pid

    def fill(self):
        if not self.mounted:
            hard = resource.prlimit(self.pid, resource.RLIMIT_FSIZE)[1]
            resource.prlimit(self.pid, resource.RLIMIT_FSIZE, (TINY_LIMIT, hard))
            return
        descriptor = os.open(os.path.join(self.folder, FILLER), os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o644)
        try:
            chunk = b"\0" * 65536
            while True:
                try:
                    os.write(descriptor, chunk)
                except OSError as error:
                    if error.errno != errno.ENOSPC:
                        raise
                    if len(chunk) == 1:
                        break
                    chunk = chunk[:len(chunk) // 16]
        finally:
            os.close(descriptor)

    def clear(self):
        if not self.mounted:
            hard = resource.prlimit(self.pid, resource.RLIMIT_FSIZE)[1]
            resource.prlimit(self.pid, resource.RLIMIT_FSIZE, (hard, hard))
            return
        filler = os.path.join(self.folder, FILLER)
        if os.path.exists(filler):
            os.remove(filler)

    def unmount(self):
        if self.mounted:
            subprocess.run(["umount", "-l", self.folder], check=False)
            self.mounted = False

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.unmount()


class ReadOnlyFolder:
    def __init__(self, folder):
        self.folder = folder
        self.immutable = False
        self.moded = False
        descriptor = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
        try:
            flags = struct.unpack("i", fcntl.ioctl(descriptor, FS_IOC_GETFLAGS, struct.pack("i", 0)))[0]
            fcntl.ioctl(descriptor, FS_IOC_SETFLAGS, struct.pack("i", flags | FS_IMMUTABLE_FL))
            self.immutable = True
        except OSError:
            pass
        finally:
            os.close(descriptor)
        if not self.immutable and os.geteuid() != 0:
            os.chmod(folder, 0o555)
            self.moded = True

    def made(self):
        return self.immutable or self.moded

    def undo(self):
        if self.immutable:
            descriptor = os.open(self.folder, os.O_RDONLY | os.O_DIRECTORY)
            try:
                flags = struct.unpack("i", fcntl.ioctl(descriptor, FS_IOC_GETFLAGS, struct.pack("i", 0)))[0]
                fcntl.ioctl(descriptor, FS_IOC_SETFLAGS, struct.pack("i", flags & ~FS_IMMUTABLE_FL))
            finally:
                os.close(descriptor)
            self.immutable = False
        if self.moded:
            os.chmod(self.folder, 0o755)
            self.moded = False

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.undo()
