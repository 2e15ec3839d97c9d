#include "AvatarDecoding.h"

#include <QBuffer>
#include <QImageIOHandler>
#include <QImageReader>

namespace {

bool withinBound(const QSize& size)
{
    return !size.isEmpty() && size.width() <= maxAvatarSide && size.height() <= maxAvatarSide;
}

// The GIF decoder paints every frame onto the logical screen that the file's header declares,
// while the reader reports the size of the frames: the picture needs the larger of the two.
QSize gifScreen(const QByteArray& bytes)
{
    constexpr int screenAt = 6;
    if (bytes.size() < screenAt + 4)
        return {};
    const auto word = [&bytes](int at) {
        return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
    };
    return {word(screenAt), word(screenAt + 2)};
}

QSize declaredSize(QImageReader& reader, const QByteArray& bytes, const QByteArray& format)
{
    const QSize size = reader.size();
    return format == "gif" && size.isValid() ? size.expandedTo(gifScreen(bytes)) : size;
}

}  // namespace

QByteArray avatarFormat(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return "jpeg";
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return "png";
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return "gif";
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return "webp";
    return {};
}

QImage readAvatar(const QByteArray& bytes, const QSize& label)
{
    const QByteArray format = avatarFormat(bytes);
    if (format.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Told the format and forbidden to guess, the reader uses that format's decoder or none.
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    // The header alone: a picture of a few bytes may declare gigabytes of pixels.
    const QSize declared = declaredSize(reader, bytes, format);
    if (!withinBound(declared))
        return {};
    const bool larger = declared.width() > label.width() || declared.height() > label.height();
    if (larger && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(label);
    QImage image = reader.read();
    if (!withinBound(image.size()))
        return {};
    return image;
}

QImage decodeAvatar(const QByteArray& bytes, const QSize& label)
{
    const QImage image = readAvatar(bytes, label);
    return image.isNull() ? image : image.scaled(label, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}
