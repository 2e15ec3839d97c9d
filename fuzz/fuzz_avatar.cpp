// The avatar's way from the reply bytes to the label: only bytes that start like JPEG, PNG, GIF
// or WebP reach a decoder, no picture beyond the bound is decoded, and what the label gets is
// either nothing or a picture of exactly its size. Decoding never asks for more memory than the
// largest picture within the bound needs: the limit below turns a bigger allocation into a finding.
//
// Input: the reply body.
#include "AvatarDecoding.h"
#include "FuzzChecks.h"

#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QtGlobal>
#include <QSize>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

const QSize label(71, 71);

// A picture at the bound in 64-bit colour, and the decoders' own buffers beside it.
char mallocLimit[] = "-malloc_limit_mb=256";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<char*> args(*argv, *argv + *argc);
    args.insert(args.begin() + 1, mallocLimit);
    *argc = static_cast<int>(args.size());
    *argv = args.data();
    // The decoders' complaints about broken pictures would flood the log.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (const char* format : {"jpeg", "png", "gif", "webp"})
        require(formats.contains(format), "the image plug-ins of the four avatar formats are installed");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const QImage decoded = readAvatar(bytes, label);
    if (avatarFormat(bytes).isEmpty())
        require(decoded.isNull(), "bytes of no avatar format decode to nothing");
    require(decoded.isNull() || (decoded.width() <= maxAvatarSide && decoded.height() <= maxAvatarSide),
            "no picture beyond the bound is decoded");
    const QImage shown = decodeAvatar(bytes, label);
    require(shown.isNull() == decoded.isNull(), "the label gets a picture exactly when one was decoded");
    require(shown.isNull() || shown.size() == label, "the picture shown has the label's size");
    return 0;
}
