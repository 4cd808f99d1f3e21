"""What the command-line tests share: file trees as Python sees them, and Wine's view of a path.
Found through PYTHONPATH, which cli_preamble.sh sets."""
import os


def winpath(p):
    """p as a Windows program under Wine names it (drive Z: is the Unix root)."""
    return "Z:" + os.path.abspath(p).replace("/", "\\")


def files_under(root):
    """Every file under root, by its path relative to root, with its bytes."""
    out = {}
    for dirpath, _, files in os.walk(root):
        for name in files:
            p = os.path.join(dirpath, name)
            out[os.path.relpath(p, root)] = open(p, "rb").read()
    return out
