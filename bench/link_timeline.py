"""What a link's timeline of requests tells: the connections opened, when the pages and the first
photos were asked and answered, and how many requests were in flight over the whole span."""

from collections import Counter


def summary(timeline, connections, photo_path: str) -> str:
    done = [e for e in timeline if e[3] is not None]
    if not done:
        return "no request answered"
    begin = min(e[2] for e in done)
    end = max(e[3] for e in done)
    pages = [e for e in done if photo_path not in e[1]]
    photos = [e for e in done if photo_path in e[1]]
    ms = lambda t: f"{(t - begin) * 1000:.0f}"
    lines = [f"{len(done)} requests on {connections} connections over {(end - begin) * 1000:.0f} ms"]
    lines.append("pages (asked-answered ms): " +
                 ", ".join(f"{ms(e[2])}-{ms(e[3])}" for e in pages))
    if photos:
        first = min(photos, key=lambda e: e[2])
        lines.append(f"first photo asked at {ms(first[2])} ms, last photo answered at "
                     f"{ms(max(e[3] for e in photos))} ms")
    # Time spent with n requests in flight, from every start and end.
    events = sorted([(e[2], 1) for e in done] + [(e[3], -1) for e in done])
    spent, in_flight, last = Counter(), 0, begin
    for when, step in events:
        spent[in_flight] += when - last
        in_flight, last = in_flight + step, when
    total = end - begin
    lines.append("in flight (share of the span): " + ", ".join(
        f"{n}: {spent[n] / total:.0%}" for n in sorted(spent) if spent[n] / total >= 0.005))
    return "\n".join(lines)
