# Reads address lists (one per line, as the hex of their UTF-8 bytes) and prints how Python's
# email.utils.getaddresses reads each: a line with the number of pairs, then one line per pair
# with "N" + the name and "A" + the address as hex. A list Python refuses reads as one empty pair.
import sys
from email.utils import getaddresses

with open(sys.argv[1]) as f:
    for line in f:
        text = bytes.fromhex(line.strip()).decode("utf-8")
        pairs = getaddresses([text])
        print(len(pairs))
        for name, address in pairs:
            print("N" + name.encode("utf-8").hex(), "A" + address.encode("utf-8").hex())
