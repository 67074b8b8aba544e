# Sends a received message again with smtplib to the same peer, as the comparison for the
# dashboard's mail run: smtplib_send.py <port> <message.eml> <rounds>; prints the milliseconds.
import email
import email.policy
import smtplib
import sys
import time

port, path, rounds = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
with open(path, "rb") as f:
    message = email.message_from_binary_file(f, policy=email.policy.default)
for name in ("X-From", "X-To", "X-Auth"):
    del message[name]
start = time.perf_counter()
for _ in range(rounds):
    with smtplib.SMTP("127.0.0.1", port) as smtp:
        smtp.login("u", "p")
        smtp.send_message(message, from_addr="bench@x.test", to_addrs=["a@y.test"])
print("%.1f" % ((time.perf_counter() - start) * 1000 / rounds))
