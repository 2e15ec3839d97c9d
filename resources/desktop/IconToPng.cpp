// Build-time helper: writes the window icon as the PNG that the desktop's icon theme wants.
// Usage: tavo-icon-png ICON.ico OUTPUT.png SIZE
// Fails unless the icon holds an image of exactly SIZE x SIZE pixels, so that the icon is
// never installed under a size directory it does not match.

#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

constexpr int kArgumentCount = 4;

QImage readIcon(const QString& path, int size)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) {
        throw std::runtime_error("cannot read " + path.toStdString() + ": " + reader.errorString().toStdString());
    }
    if (image.size() != QSize(size, size)) {
        throw std::runtime_error(path.toStdString() + " is " + std::to_string(image.width()) + " x " +
                                 std::to_string(image.height()) + ", expected " + std::to_string(size) + " x " +
                                 std::to_string(size));
    }
    return image;
}

void writePng(const QImage& image, const QString& path)
{
    if (!image.save(path, "PNG")) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != kArgumentCount) {
        std::fprintf(stderr, "usage: %s ICON.ico OUTPUT.png SIZE\n", argv[0]);
        return 2;
    }
    try {
        const int size = std::stoi(argv[3]);
        writePng(readIcon(QString::fromLocal8Bit(argv[1]), size), QString::fromLocal8Bit(argv[2]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tavo-icon-png: %s\n", e.what());
        return 1;
    }
    return 0;
}
