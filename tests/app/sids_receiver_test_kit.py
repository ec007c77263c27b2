"""What the receiver's tests share: the sample's frames as stations report
them, a free loopback port and the wait for a server to listen on it."""
import socket
import time


def kiss_frames(data):
    """The frames of KISS bytes, unescaped, each with its type byte first."""
    frames, cur, esc = [], bytearray(), False
    for b in data:
        if b == 0xC0:
            if cur:
                frames.append(bytes(cur))
            cur = bytearray()
        elif esc:
            cur.append({0xDC: 0xC0, 0xDD: 0xDB}.get(b, b))
            esc = False
        elif b == 0xDB:
            esc = True
        else:
            cur.append(b)
    return frames


def frames_of(path):
    """The satellite's AX.25 frames in a KISS log, in hexadecimal."""
    frames = kiss_frames(open(path, "rb").read())
    return [f[1:].hex().upper() for f in frames
            if f[0] == 0 and len(f) > 20 and "".join(chr(c >> 1) for c in f[8:14]).strip() == "TIRVN2"]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for_port(port):
    """Until a server answers on the port (five seconds at most)."""
    for _ in range(100):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return
        except OSError:
            time.sleep(0.05)
