#!/usr/bin/env python3
"""Loads the example's invoices into a new keyed file: invoices.py ZEPHON FILE TASK. The records go
to `zephon isam load` as the images it reads: the branch and the customer zero-terminated in 5 and 7
bytes, the invoice number (32-bit) and the amount (a double)."""
import struct
import subprocess
import sys

INVOICES = [
    ("HAIF", "ADLER", 2201, 1250.00), ("HAIF", "ADLER", 2208, 310.40), ("HAIF", "BARAK", 2203, 89.90),
    ("HAIF", "BARAK", 2211, 1999.00), ("HAIF", "BARAK", 2215, 45.50), ("HAIF", "COHEN", 2202, 720.00),
    ("JRSL", "DAVID", 3101, 150.00), ("JRSL", "DAVID", 3104, 2750.25), ("JRSL", "EREZ", 3102, 99.99),
    ("JRSL", "EREZ", 3107, 640.00), ("JRSL", "EREZ", 3110, 12.30), ("JRSL", "FRIED", 3103, 5400.00),
    ("JRSL", "FRIED", 3109, 880.80), ("TLV", "GOLAN", 1101, 330.00), ("TLV", "GOLAN", 1105, 77.70),
    ("TLV", "HADAR", 1102, 1200.00), ("TLV", "HADAR", 1103, 1450.60), ("TLV", "HADAR", 1108, 60.00),
    ("TLV", "ITAI", 1104, 999.00), ("TLV", "ITAI", 1106, 4100.00), ("TLV", "ITAI", 1109, 25.00),
    ("TLV", "KATZ", 1107, 310.00), ("TLV", "KATZ", 1110, 2080.90), ("TLV", "LEVI", 1111, 15.00),
]

zephon, keyed, task = sys.argv[1:4]
images = b"".join(
    branch.ljust(4).encode() + b"\0" + customer.ljust(6).encode() + b"\0" + struct.pack("<id", number, amount)
    for branch, customer, number, amount in INVOICES)
layout = ["--task", task, "--unit", "1"]
subprocess.run([zephon, "isam", "create", keyed] + layout, check=True)
subprocess.run([zephon, "isam", "load", keyed] + layout, input=images, check=True)
