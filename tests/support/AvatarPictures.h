#pragma once

// Avatar pictures for the tests and the benchmarks, built from pictures Qt writes. A bomb is a
// small real picture whose header then declares huge dimensions: a few dozen to a few hundred
// bytes that would have a decoder allocate gigabytes.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QSize>

#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

namespace avatarpictures {

// A picture of one colour in that format, as Qt writes it.
inline QByteArray written(const char* format, const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        throw std::runtime_error(std::string("cannot write ") + format + ": " + writer.errorString().toStdString());
    return bytes;
}

inline void putBigEndian(QByteArray& bytes, int at, std::uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * (width - 1 - i)));
}

inline void putLittleEndian16(QByteArray& bytes, int at, int value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

// The CRC that closes every PNG and MNG chunk.
inline std::uint32_t chunkCrc(const QByteArray& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray chunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray bytes(4, '\0');
    putBigEndian(bytes, 0, static_cast<std::uint32_t>(data.size()), 4);
    QByteArray crc(4, '\0');
    putBigEndian(crc, 0, chunkCrc(type + data), 4);
    return bytes + type + data + crc;
}

inline const QSize writtenSize(16, 16);
inline constexpr int pngSignatureLength = 8;
inline constexpr int ihdrLength = 4 + 4 + 13 + 4;

inline QByteArray pngDeclaring(const QSize& size)
{
    QByteArray png = written("png", writtenSize);
    QByteArray header = png.mid(pngSignatureLength + 8, 13);
    putBigEndian(header, 0, static_cast<std::uint32_t>(size.width()), 4);
    putBigEndian(header, 4, static_cast<std::uint32_t>(size.height()), 4);
    return png.replace(pngSignatureLength, ihdrLength, chunk("IHDR", header));
}

inline QByteArray jpegDeclaring(const QSize& size)
{
    QByteArray jpeg = written("jpeg", writtenSize);
    const int frame = jpeg.indexOf("\xFF\xC0");
    if (frame < 0)
        throw std::runtime_error("the written JPEG has no baseline frame header");
    putBigEndian(jpeg, frame + 5, static_cast<std::uint32_t>(size.height()), 2);
    putBigEndian(jpeg, frame + 7, static_cast<std::uint32_t>(size.width()), 2);
    return jpeg;
}

// A lossy WebP: its frame header holds the dimensions, 14 bits each.
inline QByteArray webpDeclaring(const QSize& size)
{
    QByteArray webp = written("webp", writtenSize);
    if (webp.mid(12, 4) != "VP8 ")
        throw std::runtime_error("the written WebP is not lossy");
    putLittleEndian16(webp, 26, size.width());
    putLittleEndian16(webp, 28, size.height());
    return webp;
}

// One pixel of data after a screen and an image of the declared sizes: 35 bytes.
inline QByteArray gifDeclaring(const QSize& screen, const QSize& frame)
{
    QByteArray gif = QByteArrayLiteral("GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\xFF\xFF\x00\x00\x00"
                                       "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3B");
    for (const auto& [at, size] : {std::pair{6, screen}, std::pair{24, frame}}) {
        putLittleEndian16(gif, at, size.width());
        putLittleEndian16(gif, at + 2, size.height());
    }
    return gif;
}

// The PNG picture in an MNG stream of one frame.
inline QByteArray mngPicture()
{
    QByteArray header(28, '\0');
    putBigEndian(header, 0, static_cast<std::uint32_t>(writtenSize.width()), 4);
    putBigEndian(header, 4, static_cast<std::uint32_t>(writtenSize.height()), 4);
    putBigEndian(header, 8, 1, 4);   // ticks per second
    putBigEndian(header, 24, 1, 4);  // simplicity: valid profile, nothing else
    return QByteArrayLiteral("\x8AMNG\r\n\x1A\n") + chunk("MHDR", header)
           + written("png", writtenSize).mid(pngSignatureLength) + chunk("MEND", {});
}

// An uncompressed true-colour TGA of 2 x 2 pixels: a header without any signature, the pixels,
// and the footer of the format's second version.
inline QByteArray tgaPicture()
{
    QByteArray tga(18, '\0');
    tga[2] = 2;
    putLittleEndian16(tga, 12, 2);
    putLittleEndian16(tga, 14, 2);
    tga[16] = 24;
    tga[17] = 0x20;
    return tga + QByteArray(2 * 2 * 3, '\x7F') + QByteArray(8, '\0') + QByteArrayLiteral("TRUEVISION-XFILE.\0");
}

// An uncompressed grey TIFF of 2 x 2 pixels, made by hand: the Windows build has no TIFF codec
// to write one.
inline QByteArray tiffPicture()
{
    struct Entry {
        int tag, type, value;  // type 3: a 16-bit value, 4: a 32-bit one
    };
    const Entry entries[] = {
        {256, 3, 2}, {257, 3, 2},  // width, height
        {258, 3, 8}, {259, 3, 1}, {262, 3, 1},  // 8 bits a sample, no compression, black is zero
        {273, 4, 0}, {277, 3, 1}, {278, 3, 2}, {279, 4, 4},  // one strip of 4 bytes
    };
    const int count = static_cast<int>(std::size(entries));
    const int pixelsAt = 8 + 2 + count * 12 + 4;
    QByteArray tiff = QByteArrayLiteral("II*\0\x08\0\0\0") + QByteArray(2 + count * 12 + 4, '\0');
    putLittleEndian16(tiff, 8, count);
    for (int i = 0; i < count; ++i) {
        const int at = 10 + i * 12;
        putLittleEndian16(tiff, at, entries[i].tag);
        putLittleEndian16(tiff, at + 2, entries[i].type);
        putLittleEndian16(tiff, at + 4, 1);
        putLittleEndian16(tiff, at + 8, entries[i].tag == 273 ? pixelsAt : entries[i].value);
    }
    return tiff + QByteArray(4, '\x7F');
}

}  // namespace avatarpictures
