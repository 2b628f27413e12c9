// Paints tarvolend.png from the same shapes as tarvolend.svg, for systems
// without an SVG image plugin. Not part of the build; to regenerate:
//   g++ -std=c++20 -fPIC render_icon.cpp $(pkg-config --cflags --libs Qt6Gui) -o render_icon
//   QT_QPA_PLATFORM=offscreen ./render_icon tarvolend.png
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int size = 64;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    const QColor body(0x1f, 0x3b, 0x73), metal(0xc9, 0xce, 0xd6), label(0xf4, 0xf1, 0xe6);
    const QColor track(0xe0, 0xa5, 0x26), teeth(0xb5, 0x78, 0x1a);

    QPainterPath disk;
    disk.moveTo(6, 4);
    disk.lineTo(52, 4);
    disk.lineTo(60, 12);
    disk.lineTo(60, 58);
    disk.arcTo(56, 56, 4, 4, 0, -90);
    disk.lineTo(6, 60);
    disk.arcTo(4, 56, 4, 4, 270, -90);
    disk.lineTo(4, 6);
    disk.arcTo(4, 4, 4, 4, 180, -90);
    disk.closeSubpath();
    p.fillPath(disk, body);

    p.fillRect(QRectF(16, 4, 30, 18), metal);
    p.fillRect(QRectF(36, 7, 6, 12), body);
    p.setBrush(label);
    p.drawRoundedRect(QRectF(10, 30, 44, 26), 2, 2);
    p.fillRect(QRectF(30, 30, 4, 26), track);
    for (int i = 0; i < 6; ++i)
        p.fillRect(QRectF(i % 2 ? 34 : 27, 31 + 2 * i, 3, 2), teeth);
    p.setBrush(teeth);
    p.drawRoundedRect(QRectF(28.5, 44, 7, 10), 1.5, 1.5);
    p.setBrush(label);
    p.drawRoundedRect(QRectF(30.5, 47, 3, 4), 1, 1);
    p.end();

    return image.save(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("tarvolend.png")) ? 0 : 1;
}
