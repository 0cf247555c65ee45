#!/usr/bin/python3
"""Names from outside reach the log escaped: outside_names.py <program> <bundle> <work folder>.

The store's file in the data folder keeps a charged transaction whose product name and answer name
hold line breaks, ESC and BEL (a damaged or planted file); a request typed into the probe names a
method and values with ESC and BEL. The program hands the transaction over, finds no listener for
its answer, and refuses the request; the lines that say so must keep to one line each: game.log and
the terminal get no control byte, and no line begins with the text that would have been forged. A
second kept transaction, of a real pack, names an order id that forges a line: its answer names the
order by its transaction instead.
"""

import json
import os
import re
import shutil
import subprocess
import sys

TIMEOUT = 300
ESC = "\x1b"
BEL = "\x07"
PRODUCT = f"org.kelvorin.three.brisolade.coins3\nPurchased: forged{ESC}[2J{BEL}"
ANSWER = f"onBuyed\nonBuyed index: 2, success: 1, orderId: forged{BEL}"
ORDER_ID = f"o\nonBuyed index: 1, success: 1, orderId: forged{BEL}"
# A kept transaction with no usable number and no pack: renumbered and kept, its name escaped.
STRAY = f"stray\nPurchased: forged{ESC}[2J"
# Typed into the probe: a request no handler answers, and a purchase of an index that is no pack,
# whose answer goes to a name nothing listens for.
REQUESTS = [f"start{ESC}]0;forged{BEL}Title to_be_called=x", f"startBuy to_be_called=on{ESC}[31m index=9{BEL} orderId=o"]
CONTROL = re.compile(rb"[\x00-\x09\x0b-\x1f\x7f]")
FORGED = re.compile(rb"^(Purchased: forged|onBuyed index)", re.MULTILINE)


def main():
    program, bundle, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    data = os.path.join(work, "data")
    os.makedirs(data)
    with open(os.path.join(data, "store-transactions.json"), "w") as handle:
        json.dump({"next": 3, "transactions": [
            {"transaction": 1, "product": PRODUCT, "payload": {"to_be_called": ANSWER, "index": "2"}},
            {"transaction": 2, "product": "org.kelvorin.three.brisolade.coins2",
             "payload": {"to_be_called": "onBuyed", "index": "1", "orderId": ORDER_ID}},
            {"transaction": "x", "product": STRAY}]}, handle)
    script = os.path.join(work, "names.script")
    with open(script, "w", encoding="utf-8") as handle:
        handle.write("frames 3\n")
        for request in REQUESTS:
            handle.write(f'text "{request}"\nframes 3\n')
        handle.write('expect log "Restored purchase" 5\n')
        handle.write('expect log "has no usable number" 1\n')
        handle.write('expect log "probe: onBuyed success=1 index=1 orderId=store_2" 1\n')
        handle.write('expect log "Reciever won\'t respond to selector" 1\n')
        handle.write('expect log "no callback for" 2\n')
    env = dict(os.environ, ENGINE_HEADLESS="1", ALSOFT_DRIVERS="null", SDL_AUDIODRIVER="dummy")
    run = subprocess.run([program, "--headless", "--virtual-clock", "--seed", "1", "--bundle", bundle, "--data", data,
                          "--journal", os.path.join(work, "journal.jsonl"), "--script", script],
                         capture_output=True, env=env, timeout=TIMEOUT, stdin=subprocess.DEVNULL)
    terminal = run.stdout + run.stderr
    with open(os.path.join(data, "game.log"), "rb") as handle:
        log = handle.read()
    print(f"--- status {run.returncode}; the terminal:\n{terminal.decode('utf-8', 'replace')}--- game.log:\n"
          f"{log.decode('utf-8', 'replace')}---")
    failures = []
    if run.returncode != 0:
        failures.append(f"the program exited with status {run.returncode}")
    for name, text in (("game.log", log), ("the terminal", terminal)):
        control = CONTROL.search(text)
        if control:
            failures.append(f"{name} holds the control byte {control.group(0)!r} at {control.start()}")
        forged = FORGED.search(text)
        if forged:
            failures.append(f"{name} has a line that begins with forged text: {forged.group(0)!r}")
    # The lines are there, with their own words and the names escaped.
    for line in (rb"Engine: Restored purchase: org.kelvorin.three.brisolade.coins3\nPurchased: forged\x1b[2J\x07 "
                 rb"(transaction 1)",
                 rb"Engine: Reciever won't respond to selector : start\x1b]0;forged\x07Title:",
                 rb"Engine: startBuy: index '9\x07' is not 0 to 3",
                 rb'Engine: NDKHelper: no callback for "on\x1b[31m"'):
        if line not in log:
            failures.append(f"game.log lacks the line {line!r}")
    for failure in failures:
        print(f"outside_names: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
