"""A server of the bench's own on 127.0.0.1: each connection is answered on a thread of its own
by the subclass's answer(connection), until the server is left."""

import socket
import threading


class LoopbackServer:
    def __init__(self):
        self.server = socket.socket()
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(16)
        self.base = f"http://127.0.0.1:{self.server.getsockname()[1]}/"

    def __enter__(self):
        threading.Thread(target=self.serve, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.server.close()

    def serve(self):
        while True:
            try:
                connection, _ = self.server.accept()
            except OSError:
                return
            threading.Thread(target=self.answer, args=(connection,), daemon=True).start()

    def answer(self, connection):
        raise NotImplementedError
