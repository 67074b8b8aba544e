# Loopback SMTP peer that stops answering at one step and holds the connection open: "greeting",
# "EHLO", "MAIL", "RCPT", "DATA" or "END" (the end of the message). Prints "READY <port>" once
# listening.
import asyncio
import sys

stall_at = sys.argv[1]
ANSWERS = {"EHLO": b"250-localhost\r\n250 OK\r\n", "HELO": b"250 OK\r\n", "MAIL": b"250 OK\r\n",
           "RCPT": b"250 OK\r\n", "DATA": b"354 Go ahead\r\n", "RSET": b"250 OK\r\n", "QUIT": b"221 Bye\r\n"}


async def session(reader, writer):
    if stall_at != "greeting":
        writer.write(b"220 localhost ready\r\n")
    in_data = False
    while True:
        line = await reader.readline()
        if not line:
            break
        if in_data:
            if line == b".\r\n":
                in_data = False
                if stall_at != "END":
                    writer.write(b"250 OK\r\n")
            continue
        verb = line[:4].decode("ascii", "replace").upper()
        if verb == stall_at or stall_at == "greeting":
            continue
        writer.write(ANSWERS.get(verb, b"500 Unknown\r\n"))
        in_data = verb == "DATA"
    writer.close()


async def main():
    server = await asyncio.start_server(session, "127.0.0.1", 0)
    print("READY", server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


asyncio.run(main())
