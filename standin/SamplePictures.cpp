/*
 * Draws one small picture in memory and encodes it once per format, giving a map from format name
 * to the bytes of the finished picture file. A second map gives content types under the same four
 * keys, so a format added to one needs an entry in the other.
 */
#include "SamplePictures.h"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <stdexcept>

std::map<std::string, std::string> samplePictures()
{
    constexpr int width = 64, height = 48;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x2e, 0x86, 0xc1));
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(0xf3, 0x9c, 0x12));
    // Painting ends here, before the writers below read the image.
    painter.end();

    std::map<std::string, std::string> pictures;
    for (const char* format : {"png", "jpg", "webp"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        if (!writer.write(image))
            throw std::runtime_error(std::string("cannot write a ") + format + " picture: "
                                     + writer.errorString().toStdString());
        pictures[format] = bytes.toStdString();
    }
    // Both spellings hold the same bytes.
    pictures["jpeg"] = pictures["jpg"];
    return pictures;
}

const std::map<std::string, std::string>& pictureTypes()
{
    static const std::map<std::string, std::string> types = {
        {"png", "image/png"}, {"jpg", "image/jpeg"}, {"jpeg", "image/jpeg"}, {"webp", "image/webp"}};
    return types;
}
