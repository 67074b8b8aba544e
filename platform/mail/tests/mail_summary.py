# Prints what a received message holds, one fact per line, as Python's email module reads it.
import email
import email.policy
import hashlib
import sys


def tree(part):
    if not part.is_multipart():
        return part.get_content_type()
    return "%s[%s]" % (part.get_content_type(), ",".join(tree(p) for p in part.iter_parts()))


with open(sys.argv[1], "rb") as f:
    msg = email.message_from_binary_file(f, policy=email.policy.default)
for name in ("X-From", "X-To", "X-Auth", "From", "Reply-To", "To", "Subject"):
    if msg[name] is not None:
        print("%s: %s" % (name, msg[name]))
print("Bcc header:", msg["Bcc"] is not None)
print("Top:", msg.get_content_type())

print("Tree:", tree(msg))
for part in msg.walk():
    if part.is_multipart():
        continue
    kind = part.get_content_type()
    data = part.get_payload(decode=True)
    if kind == "text/html":
        print("HTML:", data.decode("utf-8"))
    elif kind == "text/plain" and part.get_filename() is None:
        print("TEXT:", data.decode("utf-8").replace("\r\n", "\n"))
    else:
        print("PART %s id=%s location=%s file=%s md5=%s" % (kind, part["Content-ID"], part["Content-Location"],
              part.get_filename(), hashlib.md5(data).hexdigest()))
