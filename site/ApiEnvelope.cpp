#include "ApiEnvelope.h"

namespace Shutterhoard {

namespace {

constexpr double LargestCount = 1e15;
constexpr QByteArrayView Callback = "jsonFlickrApi(";

// The answer without the site's callback around it, when it has one.
QByteArrayView unwrapped(QByteArrayView bytes)
{
    bytes = bytes.trimmed();
    if (!bytes.startsWith(Callback))
        return bytes;
    bytes = bytes.sliced(Callback.size());
    if (bytes.endsWith(';'))
        bytes.chop(1);
    if (bytes.endsWith(')'))
        bytes.chop(1);
    return bytes;
}

} // namespace

ApiAnswer readEnvelope(QByteArrayView bytes, QByteArrayView wrapper,
                       const std::function<void(JsonCursor &)> &readWrapped, GoOnAsker &asker)
{
    ApiAnswer read;
    JsonCursor json(unwrapped(bytes));
    if (!json.isObjectNext()) {
        read.reason = QStringLiteral("not a JSON object");
        return read;
    }
    QJsonValue stat;
    QJsonValue code;
    QJsonValue message;
    json.enterObject();
    QByteArrayView key;
    while (json.nextMember(key)) {
        if (key == "stat")
            stat = json.readValue();
        else if (key == "code")
            code = json.readValue();
        else if (key == "message")
            message = json.readValue();
        else if (key == wrapper && json.isObjectNext())
            readWrapped(json);
        else
            json.skipValue();
    }
    if (asker.stopped()) {
        read.reason = QStringLiteral("stopped while it was read");
        return read;
    }
    if (!json.endsWell()) {
        read.reason = QStringLiteral("not a JSON object");
        return read;
    }
    if (stat.toString() == u"ok") {
        read.stat = ApiAnswer::Stat::Ok;
    } else if (stat.toString() == u"fail") {
        read.stat = ApiAnswer::Stat::Fail;
        read.code = int(qBound(-1.0, listedNumber(code).value_or(-1), 1e6));
        read.reason = message.toString().left(200);
    } else {
        read.reason = QStringLiteral("no stat");
    }
    return read;
}

ApiAnswer readWrappedAnswer(QByteArrayView bytes, const WrappedMember &member, GoOnAsker *asker)
{
    GoOnAsker goesOn(nullptr);
    bool found = false;
    ApiAnswer answer = readEnvelope(
        bytes, member.name, [&](JsonCursor &json) { found = member.read(json); },
        asker ? *asker : goesOn);
    if (answer.stat != ApiAnswer::Stat::Ok)
        return answer;
    if (!found)
        return unreadable(answer, member.missing);
    if (member.paging && !member.paging->into(answer))
        return unreadable(answer, QStringLiteral("no page, pages or total"));
    return answer;
}

ApiAnswer unreadable(ApiAnswer answer, const QString &reason)
{
    answer.stat = ApiAnswer::Stat::Unreadable;
    answer.reason = reason;
    return answer;
}

std::optional<qint64> countOf(const QJsonValue &value)
{
    const std::optional<double> number = listedNumber(value);
    if (!number || *number < -LargestCount || *number > LargestCount)
        return std::nullopt;
    return qint64(*number);
}

bool Paging::take(QByteArrayView key, JsonCursor &json)
{
    QJsonValue *value = key == "page"      ? &page
                        : key == "pages"   ? &pages
                        : key == "perpage" ? &perPage
                        : key == "total"   ? &total
                                           : nullptr;
    if (!value)
        return false;
    *value = json.readValue();
    return true;
}

bool Paging::into(ApiAnswer &answer) const
{
    const std::optional<qint64> pageCount = countOf(page);
    const std::optional<qint64> pagesCount = countOf(pages);
    const std::optional<qint64> totalCount = countOf(total);
    if (!pageCount || !pagesCount || !totalCount || *totalCount < 0)
        return false;
    answer.page = *pageCount;
    answer.pages = *pagesCount;
    answer.total = *totalCount;
    const std::optional<qint64> perPageCount = countOf(perPage);
    if (perPageCount && *perPageCount >= 1 && *perPageCount <= 500)
        answer.perPage = *perPageCount;
    return true;
}

} // namespace Shutterhoard
