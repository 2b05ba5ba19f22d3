// Mivonel — renders one SVG drawing to a PNG of a given width, at build time: the program itself
// carries only the PNGs, so it loads no SVG code and no image plugin to show its pictures.
// usage: svgtopng <input.svg> <output.png> <width in pixels>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fputs("usage: svgtopng <input.svg> <output.png> <width>\n", stderr);
        return 2;
    }
    const QString input = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    bool ok = false;
    const int width = QByteArray(argv[3]).toInt(&ok);
    if (!ok || width <= 0) {
        std::fprintf(stderr, "svgtopng: not a width: %s\n", argv[3]);
        return 2;
    }
    QSvgRenderer renderer(input);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "svgtopng: cannot read %s\n", argv[1]);
        return 1;
    }
    const QSizeF drawn = renderer.viewBoxF().size();
    const int height = qRound(width * drawn.height() / drawn.width());
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, width, height));
    painter.end();
    if (!image.save(output, "PNG")) {
        std::fprintf(stderr, "svgtopng: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
