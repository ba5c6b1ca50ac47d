#!/usr/bin/env python3
"""accessible_window.py PROGRAM

The program's window as a screen reader meets it: through AT-SPI, on a
private X server and a private D-Bus session bus. The boxes and the captcha
picture and the buttons beside the address carry their names and roles, the
ID box is labelled by its caption,
and the picture tells how to get a new one.

Exits 77 (skipped) only when no session bus can be started.
"""
import os
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
WINDOW_TITLE = "kavoro取下载地址"


def start_xvfb():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        server.kill()
        sys.exit("Xvfb did not start")
    return server, ":" + number.decode().strip()


def start_session_bus():
    """The bus and its address, or None with the reason it could not start."""
    try:
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    except FileNotFoundError:
        return None, "dbus-daemon is not installed"
    address = bus.stdout.readline().strip()
    if not address:
        bus.wait()
        return None, "dbus-daemon did not start: " + bus.stderr.read().strip()
    return bus, address


def find_window(desktop, deadline):
    while time.monotonic() < deadline:
        for application in desktop:
            if application is None:
                continue
            for window in application:
                if window is not None and window.name == WINDOW_TITLE:
                    return window
        time.sleep(0.2)
    return None


def descendants(accessible):
    for child in accessible:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def main():
    program = sys.argv[1]
    processes = []
    # A runtime folder of its own: the accessibility bus keeps its socket
    # there, and a run beside another must not find the other's.
    runtime = tempfile.TemporaryDirectory()
    os.environ["XDG_RUNTIME_DIR"] = runtime.name
    try:
        bus, address = start_session_bus()
        if bus is None:
            print("SKIPPED: " + address)
            return SKIPPED
        processes.append(bus)
        server, display = start_xvfb()
        processes.append(server)

        # Read by the AT-SPI library when it is imported.
        os.environ.update({"DISPLAY": display, "DBUS_SESSION_BUS_ADDRESS": address})
        os.environ.pop("QT_QPA_PLATFORM", None)
        environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")

        # The accessibility bus and its registry are started, by asking for
        # the desktop, before the program looks for them: on a loaded
        # machine a program can otherwise give up on a bus still starting.
        import pyatspi

        desktop = pyatspi.Registry.getDesktop(0)
        desktop.childCount

        # Pointed nowhere: start-up sends no request.
        processes.append(subprocess.Popen(
            [program, "--service-host", "127.0.0.1:1", "--service-www-host", "127.0.0.1:1"],
            env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

        window = find_window(desktop, time.monotonic() + 60)
        if window is None:
            print("FAILED: no window titled " + WINDOW_TITLE + " on the accessibility bus")
            return 1

        failures = []
        by_name = {}
        for accessible in descendants(window):
            by_name.setdefault(accessible.name, []).append(accessible)

        for name, role in [("下载ID", pyatspi.ROLE_TEXT), ("验证码", pyatspi.ROLE_TEXT),
                           ("下载地址", pyatspi.ROLE_TEXT), ("验证码图片", pyatspi.ROLE_IMAGE),
                           ("复制下载地址", pyatspi.ROLE_PUSH_BUTTON), ("打开下载地址", pyatspi.ROLE_PUSH_BUTTON),
                           ("下载文件", pyatspi.ROLE_PUSH_BUTTON)]:
            if not [a for a in by_name.get(name, []) if a.getRole() == role]:
                failures.append("no %s named %s" % (pyatspi.Atspi.Role.get_name(role), name))

        id_boxes = [a for a in by_name.get("下载ID", []) if a.getRole() == pyatspi.ROLE_TEXT]
        labels = [target.name
                  for box in id_boxes
                  for relation in box.getRelationSet()
                  if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
                  for target in (relation.getTarget(i) for i in range(relation.getNTargets()))]
        if "下载ID" not in labels:
            failures.append("the ID box is not labelled by its caption (labelled by %r)" % labels)

        pictures = by_name.get("验证码图片", [])
        if pictures and "F5" not in pictures[0].description:
            failures.append("the picture's description does not tell how to get a new one: %r"
                            % pictures[0].description)

        for failure in failures:
            print("FAILED: " + failure)
        if not failures:
            print("ok: names, caption and the picture's description through AT-SPI")
        return 1 if failures else 0
    finally:
        for process in reversed(processes):
            process.terminate()
        for process in processes:
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()


if __name__ == "__main__":
    sys.exit(main())
