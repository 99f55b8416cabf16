/*
 * Turns an XMP packet into a plain map that tests can compare, and works out the path of a photo's
 * sidecar.
 */
#include "SidecarReading.h"

#include "TestFiles.h"

#include <exiv2/exiv2.hpp>

#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace Shutterhoard::Testing {

QMap<QString, QString> readPacket(const QByteArray &packet)
{
    // The whole packet is read first, since an error in the XML may come as late as its last tag.
    QXmlStreamReader xml(packet);
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return {};
    Exiv2::XmpData xmp;
    if (Exiv2::XmpParser::decode(xmp, packet.toStdString()) != 0)
        return {};
    QMap<QString, QString> properties;
    // A key that came twice would keep its last value, as insert replaces.
    for (const Exiv2::Xmpdatum &property : xmp)
        properties.insert(QString::fromStdString(property.key()),
                          QString::fromStdString(property.toString()));
    return properties;
}

QMap<QString, QString> readSidecar(const QString &path)
{
    // A file that cannot be opened gives empty bytes, which the XML reader refuses, so the result
    // is an empty map.
    return readPacket(fileBytes(path));
}

QString sidecarOf(const QString &folder, const SitePhoto &photo)
{
    return folder + u'/' + savedNames({photo}).first() + u".xmp"_s;
}

} // namespace Shutterhoard::Testing
