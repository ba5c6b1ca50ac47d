#!/usr/bin/env python3
"""The program's click to the address shown, measured from outside it.

    bench/window/click_to_address.py BIN-DIR [--rtt SECONDS] [--runs N]

BIN-DIR holds kavoro and kavoro-standin. Each run starts the program on a
private X server against the stand-in that far away (--rtt, 0.2 s by
default), clicks into the ID box (which fetches the captcha), waits a second
as a person reading it would, types the ID and the code, and clicks
获取下载地址 with xdotool. The time runs from just before that click is sent
to the X server until the address box holds the address, read through
AT-SPI on a private session bus. Prints each run and the median, in
seconds and in round trips.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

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
    return server, ":" + number.decode().strip()


def start_standin(binary, rtt):
    standin = subprocess.Popen([binary, "--port", "0", "--rtt", str(rtt)], stderr=subprocess.PIPE, text=True)
    port = re.search(r"127\.0\.0\.1:(\d+)", standin.stderr.readline())
    if not port:
        standin.kill()
        raise SystemExit("the stand-in did not start")
    return standin, int(port.group(1))


def wait_for(condition, seconds, step=0.002):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return None


def accessible_by_name(window, name):
    def walk(accessible):
        for child in accessible:
            if child is None:
                continue
            if child.name == name:
                return child
            found = walk(child)
            if found:
                return found
        return None
    return walk(window)


def one_run(pyatspi, desktop, program, port, rtt, xdotool):
    host = "127.0.0.1:%d" % port
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    process = subprocess.Popen([program, "--service-host", host, "--service-www-host", host],
                               env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        def window():
            for application in desktop:
                for candidate in application or []:
                    if candidate is not None and candidate.name == WINDOW_TITLE:
                        return candidate
            return None
        shown = wait_for(window, 60, 0.1)
        if shown is None:
            raise SystemExit("no window on the accessibility bus")
        address = accessible_by_name(shown, "下载地址").queryText()
        x_window = subprocess.run(xdotool + ["search", "--sync", "--name", WINDOW_TITLE],
                                  capture_output=True, text=True).stdout.split()[0]
        at = xdotool + ["mousemove", "--window", x_window]
        before = urllib.request.urlopen("http://%s/standin/code" % host).read()
        subprocess.run(at + ["128", "22", "click", "1"], check=True)
        code = wait_for(lambda: (lambda now: now if now and now != before else None)(
            urllib.request.urlopen("http://%s/standin/code" % host).read()), 30, 0.02)
        if not code:
            raise SystemExit("no captcha was fetched")
        subprocess.run(xdotool + ["type", "--delay", "10", "aeea4f9608859d09"], check=True)
        subprocess.run(at + ["160", "79", "click", "1"], check=True)
        subprocess.run(xdotool + ["type", "--delay", "10", code.decode()], check=True)
        # A person reads the captcha meanwhile; the connection opened ahead
        # once it was shown is ready by now.
        time.sleep(1)
        subprocess.run(at + ["112", "148"], check=True)
        start = time.perf_counter()
        subprocess.run(xdotool + ["click", "1"], check=True)
        if not wait_for(lambda: address.getText(0, -1).startswith("http://"), 30, 0.001):
            raise SystemExit("no address was shown")
        return time.perf_counter() - start
    finally:
        process.terminate()
        process.wait(timeout=10)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin")
    parser.add_argument("--rtt", type=float, default=0.2)
    parser.add_argument("--runs", type=int, default=10)
    options = parser.parse_args()
    runtime = tempfile.TemporaryDirectory()
    os.environ["XDG_RUNTIME_DIR"] = runtime.name
    processes = []
    try:
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, text=True)
        processes.append(bus)
        address = bus.stdout.readline().strip()
        server, display = start_xvfb()
        processes.append(server)
        standin, port = start_standin(os.path.join(options.bin, "kavoro-standin"), options.rtt)
        processes.append(standin)
        os.environ.update({"DISPLAY": display, "DBUS_SESSION_BUS_ADDRESS": address})
        os.environ.pop("QT_QPA_PLATFORM", None)
        import pyatspi
        desktop = pyatspi.Registry.getDesktop(0)
        desktop.childCount
        xdotool = ["xdotool"]
        times = []
        for run in range(options.runs):
            elapsed = one_run(pyatspi, desktop, os.path.join(options.bin, "kavoro"), port, options.rtt, xdotool)
            times.append(elapsed)
            print("run %d: %.3f s, %.2f round trips" % (run + 1, elapsed, elapsed / options.rtt))
        median = statistics.median(times)
        print("median: %.3f s, %.2f round trips of %.0f ms" % (median, median / options.rtt, options.rtt * 1000))
        return 0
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
