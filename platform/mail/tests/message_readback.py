# Reads every message file of a folder (mail0.eml, mail1.eml, ...) with Python's email package
# and prints what its headers hold, one fact per line after a line "MAIL <number>": the longest
# header line, the subject, the To mailboxes and the attachments' file names (texts as the hex
# of their UTF-8 bytes) and the number of defects Python notes other than non-printable text.
# Display names are read by getaddresses and decode_header: the header registry puts a blank
# between adjacent encoded words of a name, which RFC 2047 says a reader drops.
import email
import email.policy
import os
import sys
from email.header import decode_header, make_header
from email.utils import getaddresses

folder = sys.argv[1]
count = len([n for n in os.listdir(folder) if n.endswith(".eml")])
for number in range(count):
    with open(os.path.join(folder, "mail%d.eml" % number), "rb") as f:
        raw = f.read()
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    print("MAIL", number)
    head = raw.split(b"\r\n\r\n", 1)[0]
    print("LONGEST", max(len(line) for line in raw.split(b"\r\n") if not line.startswith(b"--")))
    print("SUBJECT", str(msg["Subject"] or "").encode("utf-8", "surrogateescape").hex())
    defects = list(msg.defects)
    for name in ("Subject", "To"):
        if msg[name] is not None:
            defects += msg[name].defects
    raw_to = email.message_from_bytes(raw)["To"].replace("\r", "").replace("\n", "")
    for name, address in getaddresses([raw_to]):
        name = str(make_header(decode_header(name)))
        print("NAME", "N" + name.encode("utf-8", "surrogateescape").hex(), address)
    for part in msg.walk():
        defects += part.defects
        for name in ("Content-Type", "Content-Disposition"):
            if part[name] is not None:
                defects += part[name].defects
        if part.get_filename() is not None:
            print("FILE", part.get_filename().encode("utf-8", "surrogateescape").hex())
    print("DEFECTS", sum(1 for d in defects if type(d).__name__ != "NonPrintableDefect"))
