"""What the limited photo host's site serves beside the photos: a gallery page that lists all of
its photos, an album only the site's API lists, and a member's albums that the API lists; the
API's answers in the site's shapes, a few photos an answer so that the photos arrive in batches
as the listing goes on (the program spaces its calls a second apart)."""

import json
from urllib.parse import parse_qs, urlsplit

NSID = "12345678@N00"
SITE_KEY = "0123456789abcdef0123456789abcdef"
API_PER_PAGE = 25


def gallery_page(base: str, names) -> bytes:
    lines = [f'<meta property="og:url" content="{base}photos/bench/" />']
    lines += [f'<div data-photo-owner="bench@N00"><img src="{base}live/{name}_m.jpg"></div>'
              for name in names]
    return ("\n".join(lines) + "\n").encode()


def dynamic_page(og_url: str, main: dict) -> bytes:
    """A page of today's shape whose model lists no photo, with the key for the API."""
    model = json.dumps({"legend": [], "main": main, "version": 1}, separators=(",", ":"))
    return "\n".join([
        "<!DOCTYPE html>", "<html>", "<head>",
        f'<meta property="og:url" content="{og_url}"  data-dynamic="true">',
        "<script>", f'root.YUI_config.flickr.api.site_key = "{SITE_KEY}";', "</script>",
        "</head>", "<body>", "<script class='modelExport'>",
        "    modelExport: " + model.replace("/", "\\/") + ",", "</script>", "</body>", "</html>",
        ""]).encode()


def api_photo(base: str, photo_id: int, index: int) -> dict:
    """A photo as the API lists it with the sizes' extras; widths as numbers or texts."""
    secret, own = f"{photo_id * 7919 % (1 << 40):010x}", f"{photo_id * 104729 % (1 << 40):010x}"
    photo = {"id": str(photo_id), "owner": NSID, "secret": secret, "server": "65535",
             "farm": 66, "title": "A photo", "ispublic": 1, "media": "photo",
             "originalformat": "jpg", "originalsecret": own}
    for key, name, width in (("l", f"{photo_id}_{secret}_b.jpg", 1024),
                             ("o", f"{photo_id}_{own}_o.jpg", 4000)):
        photo[f"url_{key}"] = f"{base}live/{name}"
        photo[f"width_{key}"] = str(width) if index % 2 else width
        photo[f"height_{key}"] = width * 2 // 3
    return photo


class ListedSite:
    """Albums by id, each a count of photos, and the member's list of them."""

    def __init__(self, base: str, albums: dict):
        self.base, self.albums = base, albums
        self.calls = []  # (method, page) in order

    def album_address(self, album: str) -> str:
        return f"{self.base}photos/bench/sets/{album}/"

    def albums_address(self) -> str:
        return f"{self.base}photos/{NSID}/albums/"

    def page(self, path: str):
        for album, count in self.albums.items():
            if path == f"/photos/bench/sets/{album}/":
                return dynamic_page(self.album_address(album).rstrip("/"), {"set-models": [{
                    "data": {"id": album, "photoCount": count, "photoPageList": {"data": {
                        "_data": [], "totalItems": count, "fetchedEnd": False}}},
                    "exportMetaType": "model"}]})
        if path == f"/photos/{NSID}/albums/":
            return dynamic_page(self.albums_address().rstrip("/"), {"photo-models": []})
        return None

    def answer(self, target: str) -> bytes:
        query = {k: v[0] for k, v in parse_qs(urlsplit(target).query).items()}
        method, page = query.get("method", ""), max(1, int(query.get("page", "1")))
        self.calls.append((method, page))
        if query.get("api_key") != SITE_KEY:
            answer = {"stat": "fail", "code": 100, "message": "Invalid API Key (Key not found)"}
        elif method == "flickr.urls.lookupUser":
            answer = {"user": {"id": NSID, "username": {"_content": "bench"}}, "stat": "ok"}
        elif method == "flickr.photosets.getList" and query.get("user_id") == NSID:
            answer = {"photosets": {"page": 1, "pages": 1, "perpage": 500,
                                    "total": len(self.albums), "photoset": [
                                        {"id": album, "title": {"_content": f"Album {album}"},
                                         "description": {"_content": ""}, "photos": count,
                                         "videos": 0} for album, count in self.albums.items()]},
                      "stat": "ok"}
        elif method == "flickr.photosets.getPhotos" and query.get("photoset_id") in self.albums:
            answer = self.album_answer(query["photoset_id"], page, int(query.get("per_page", 100)))
        else:
            answer = {"stat": "fail", "code": 1, "message": "Not found"}
        return json.dumps(answer).replace("/", "\\/").encode()

    def album_answer(self, album: str, page: int, asked: int) -> dict:
        count = self.albums[album]
        per_page = min(asked, API_PER_PAGE)
        first_id = 52000000000 + list(self.albums).index(album) * 100000
        photos = [api_photo(self.base, first_id + i, i)
                  for i in range((page - 1) * per_page, min(count, page * per_page))]
        return {"photoset": {"id": album, "owner": NSID, "photo": photos, "page": page,
                             "per_page": per_page, "perpage": per_page,
                             "pages": -(-count // per_page), "total": str(count)},
                "stat": "ok"}
