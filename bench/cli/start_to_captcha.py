#!/usr/bin/env python3
"""kavoro-cli from its start to the captcha drawn, against the far stand-in.

    bench/cli/start_to_captcha.py BIN-DIR [--rtt SECONDS] [--runs N]

BIN-DIR holds kavoro-cli and kavoro-standin. The program runs in a
pseudo-terminal of its own (its /dev/tty); the captcha counts as drawn when
the prompt that follows it arrives. Also times the process start
(kavoro-cli --version, to its end) beside curl --version, started the same
way, so that what the pseudo-terminal costs counts in both. Prints medians.
"""
import argparse
import os
import pty
import re
import select
import signal
import statistics
import subprocess
import time

PROMPT = "验证码：".encode()


def start_standin(binary, rtt):
    standin = subprocess.Popen([binary, "--port", "0", "--rtt", str(rtt)], stderr=subprocess.PIPE, text=True)
    line = standin.stderr.readline()
    port = re.search(r"127\.0\.0\.1:(\d+)", line)
    if not port:
        standin.kill()
        raise SystemExit("the stand-in did not start: " + line)
    return standin, int(port.group(1))


def start_to_prompt(cli, port):
    host = "127.0.0.1:%d" % port
    start = time.perf_counter()
    pid, master = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm-256color"
        os.environ["COLORTERM"] = "truecolor"
        os.execv(cli, [cli, "--service-host", host, "--service-www-host", host, "bench"])
    seen = b""
    try:
        while PROMPT not in seen:
            ready, _, _ = select.select([master], [], [], 30)
            if not ready:
                raise SystemExit("no prompt within 30 s")
            seen += os.read(master, 65536)
        return time.perf_counter() - start
    finally:
        os.kill(pid, signal.SIGTERM)
        os.waitpid(pid, 0)
        os.close(master)


def process_start(command):
    start = time.perf_counter()
    pid, master = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    try:
        while True:
            try:
                if not os.read(master, 65536):
                    break
            except OSError:  # the terminal's end once the program has ended
                break
        os.waitpid(pid, 0)
        return time.perf_counter() - start
    finally:
        os.close(master)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bin_dir")
    parser.add_argument("--rtt", type=float, default=0.2)
    parser.add_argument("--runs", type=int, default=10)
    args = parser.parse_args()
    cli = os.path.join(args.bin_dir, "kavoro-cli")

    cli_start = statistics.median(process_start([cli, "--version"]) for _ in range(args.runs * 2))
    curl_start = statistics.median(process_start(["curl", "--version"]) for _ in range(args.runs * 2))
    print("process start, median of %d: kavoro-cli --version %.1f ms, curl --version %.1f ms"
          % (args.runs * 2, cli_start * 1000, curl_start * 1000))

    standin, port = start_standin(os.path.join(args.bin_dir, "kavoro-standin"), args.rtt)
    try:
        times = [start_to_prompt(cli, port) for _ in range(args.runs)]
    finally:
        standin.kill()
        standin.wait()
    median = statistics.median(times)
    print("start to captcha drawn, rtt %.0f ms, median of %d: %.1f ms = %.2f round trips "
          "(%.2f beside the process start); best %.1f ms, worst %.1f ms"
          % (args.rtt * 1000, args.runs, median * 1000, median / args.rtt, (median - cli_start) / args.rtt,
             min(times) * 1000, max(times) * 1000))


if __name__ == "__main__":
    main()
