#include "window/gameicon.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QTest>

// The icon as the toolkit hands it out where the window manager is not told directly (any
// platform but X11): the same pictures as the installed icon, at every size.
class GameIconTest : public QObject
{
    Q_OBJECT

private slots:
    void everySizeIsTheInstalledIcon_data();
    void everySizeIsTheInstalledIcon();
    void otherSizesComeFromTheNextLarger();
};

namespace {

const QString AppId = QStringLiteral("io.github.muruteka.Muruteka");

QImage Installed(int size)
{
    return QImage(QStringLiteral(MURUTEKA_DATA_DIR "/icons/%1x%1/%2.png").arg(size).arg(AppId))
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

void GameIconTest::everySizeIsTheInstalledIcon_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QTest::addRow("%dx%d", size, size) << size;
    }
}

void GameIconTest::everySizeIsTheInstalledIcon()
{
    QFETCH(int, size);
    const QIcon icon = GameIcon();
    QVERIFY(icon.availableSizes().contains(QSize(size, size)));
    const QImage shown = icon.pixmap(QSize(size, size), 1.0)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage installed = Installed(size);
    QVERIFY(!installed.isNull());
    QCOMPARE(shown.size(), installed.size());
    QCOMPARE(shown, installed);
}

void GameIconTest::otherSizesComeFromTheNextLarger()
{
    const QImage shown = GameIcon().pixmap(QSize(40, 40), 1.0).toImage();
    QCOMPARE(shown.size(), QSize(40, 40));
    // Scaled from the straight (not premultiplied) colours, as the PNG holds them.
    const QImage scaled = QImage(QStringLiteral(MURUTEKA_DATA_DIR "/icons/48x48/%1.png").arg(AppId))
                              .convertToFormat(QImage::Format_ARGB32)
                              .scaled(40, 40, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied),
             scaled.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

QTEST_MAIN(GameIconTest)
#include "gameicontest.moc"
