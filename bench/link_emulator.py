"""A loopback TCP relay that behaves like a real-world link: each direction's bytes are held for
half a round trip and paced to a bandwidth that all connections share. No kernel traffic shaping
is needed."""

import asyncio
import threading


class LinkEmulator:
    def __init__(self, target_port: int, rtt_s: float, bits_per_s: float, photo_path: bytes = b"/live/"):
        self.target_port = target_port
        self.delay = rtt_s / 2
        self.rate = bits_per_s / 8
        self.photo_path = b"GET " + photo_path
        self.requests = 0
        self.photo_requests = 0
        self.bytes_down = 0
        self.connections = 0
        # Each request as [connection, path, when it reached the link, when its answer's last
        # byte arrived]: a request's answer is what comes down its connection until the next.
        self.timeline = []
        self.port = None
        # When each direction of the link has sent what it was given: one line shared by every
        # connection, as a real access link is.
        self._line_free = {True: 0.0, False: 0.0}
        self._loop = asyncio.new_event_loop()
        self._ready = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def __enter__(self):
        self._thread.start()
        self._ready.wait()
        return self

    def __exit__(self, *exc):
        self._loop.call_soon_threadsafe(self._loop.stop)
        self._thread.join(5)

    def reset_counts(self):
        self.requests = 0
        self.photo_requests = 0
        self.bytes_down = 0
        self.connections = 0
        self.timeline = []

    def _run(self):
        asyncio.set_event_loop(self._loop)
        server = self._loop.run_until_complete(
            asyncio.start_server(self._client, "127.0.0.1", 0))
        self.port = server.sockets[0].getsockname()[1]
        self._ready.set()
        self._loop.run_forever()

    async def _client(self, client_reader, client_writer):
        self.connections += 1
        connection = self.connections
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", self.target_port)
        except OSError:
            client_writer.close()
            return
        requests = []
        await asyncio.gather(self._pipe(client_reader, server_writer, True, connection, requests),
                             self._pipe(server_reader, client_writer, False, connection, requests),
                             return_exceptions=True)

    async def _pipe(self, reader, writer, up: bool, connection: int, requests: list):
        loop = asyncio.get_running_loop()
        queue = asyncio.Queue()

        async def receive():
            unread = b""
            while True:
                data = await reader.read(64 * 1024)
                await queue.put((loop.time() + self.delay, data))
                if not data:
                    return
                if up:
                    self.requests += data.count(b"\r\n\r\n")
                    self.photo_requests += data.count(self.photo_path)
                    unread += data  # a request's head may come in two pieces
                    while b"\r\n\r\n" in unread:
                        head, unread = unread.split(b"\r\n\r\n", 1)
                        path = (head.split(b" ", 2) + [b"?"])[1].decode(errors="replace")
                        entry = [connection, path, loop.time(), None]
                        requests.append(entry)
                        self.timeline.append(entry)
                else:
                    self.bytes_down += len(data)

        async def deliver():
            while True:
                due, data = await queue.get()
                if not data:
                    writer.close()
                    return
                # The bytes leave at the link's rate and arrive half a round trip later.
                free = max(self._line_free[up], due - self.delay) + len(data) / self.rate
                self._line_free[up] = free
                arrive = max(due, free + self.delay)
                wait = arrive - loop.time()
                if wait > 0:
                    await asyncio.sleep(wait)
                writer.write(data)
                await writer.drain()
                if not up and requests:
                    requests[-1][3] = loop.time()

        await asyncio.gather(receive(), deliver())
