/*
 * Checks the game's font choice, the breaking of text into lines and the drawing of FormLabel. The
 * font tests come down to GameFont giving a 12-pixel gothic whose kana are twice as wide as its
 * Latin letters, and the wrapping cases count on that ratio. WrapAtSpaces is tested alone first,
 * then through a label with the key legends, and the repaint test uses it again to work out which
 * area must be drawn. Drawing is checked by rendering into an image and by recording the paint
 * events of a shown label.
 */
#include "window/formlabel.h"
#include "window/gamefont.h"

#include "gamescreen.h"

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QPaintEvent>
#include <QTest>

namespace {

// Collects what a widget is asked to repaint.
class PaintRecorder : public QObject
{
public:
    // The union of the regions of all paint events since it was last cleared, as one change of
    // text may be painted in several parts.
    QRegion painted;

protected:
    bool eventFilter(QObject * /*watched*/, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(event)->region();
        }
        // Returning false lets the event go on to the widget, which still paints itself.
        return false;
    }
};

} // namespace

// The data-driven slots each run once per row of the _data slot with the same name.
class FormLabelTest : public QObject
{
    Q_OBJECT

private slots:
    void gameFontIsJapaneseGothic();
    void firstInstalledFamilyIsListedNotSubstituted_data();
    void firstInstalledFamilyIsListedNotSubstituted();
    void wrapsAtSpacesOnly_data();
    void wrapsAtSpacesOnly();
    void keyLegendsShowFourLines_data();
    void keyLegendsShowFourLines();
    void shoutStaysCentredAtEverySize();
    void newTextIsRepainted_data();
    void newTextIsRepainted();
};

void FormLabelTest::gameFontIsJapaneseGothic()
{
    const QFont font = GameFont();
    // 9 points at the 96 dpi the form was drawn at, whatever the screen's font DPI.
    QCOMPARE(font.pixelSize(), 12);
    QCOMPARE(font.weight(), QFont::Normal);
    // QFontInfo gives the font really in use, not the one asked for, so a family the system
    // substituted would be caught here.
    const QString family = QFontInfo(font).family();
    QVERIFY2(GameFontFamilies().contains(family, Qt::CaseInsensitive), qPrintable(family));
    // The first installed one, and that one alone: no list of fallbacks to search.
    QCOMPARE(font.families(), QStringList{FirstInstalledFamily(GameFontFamilies())});
    // Same metrics as the gothic the layout was drawn with: half-width Latin, full-width kana.
    const QFontMetrics metrics(font);
    QCOMPARE(metrics.horizontalAdvance(QStringLiteral("グ")),
             2 * metrics.horizontalAdvance(QStringLiteral("1")));
}

// The suite's machines have the IPA gothic (fonts-ipafont-gothic) and no font named after a
// Windows one; fontconfig still matches any name to some font, which must not count.
void FormLabelTest::firstInstalledFamilyIsListedNotSubstituted_data()
{
    QTest::addColumn<QStringList>("families");
    QTest::addColumn<QString>("found");

    QTest::newRow("missing first") << QStringList{"No Such Gothic", "IPAGothic"} << "IPAGothic";
    // Neither of the first two names is installed, and a match that fontconfig offers for them
    // must be passed over. IPAGothic wins over IPAexGothic by coming earlier in the list.
    QTest::newRow("substituted first")
        << QStringList{"ＭＳ ゴシック", "MS Gothic", "IPAGothic", "IPAexGothic"} << "IPAGothic";
    // A family may be installed under several names. The result is the name as the list spells it,
    // here the Japanese one, and in the next row "ipa gothic" in lower case.
    QTest::newRow("name in Japanese") << QStringList{"IPAゴシック", "IPAGothic"} << "IPAゴシック";
    QTest::newRow("case and spaces ignored") << QStringList{"ipa gothic"} << "ipa gothic";
    // Generic names are aliases and not families, so they count as not installed, and the result
    // is an empty string.
    QTest::newRow("generic name") << QStringList{"sans-serif", "monospace"} << QString();
    QTest::newRow("none installed") << QStringList{"No Such Gothic"} << QString();
    QTest::newRow("empty list") << QStringList{} << QString();
}

void FormLabelTest::firstInstalledFamilyIsListedNotSubstituted()
{
    QFETCH(QStringList, families);
    QFETCH(QString, found);
    QCOMPARE(FirstInstalledFamily(families), found);
}

void FormLabelTest::wrapsAtSpacesOnly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("chars"); // line width in half-width characters
    QTest::addColumn<QStringList>("lines");

    // Five half-width characters in a width of five: a line that fills the width exactly still
    // fits.
    QTest::newRow("fits") << "ab cd" << 5 << QStringList{"ab cd"};
    QTest::newRow("breaks at the space") << "ab cd" << 4 << QStringList{"ab", "cd"};
    // 1 + 2 + 1 + 3 + 1 makes 8 characters, so the line fits and its runs of spaces must come
    // through unshortened.
    QTest::newRow("inner runs kept") << "a  b   c" << 8 << QStringList{"a  b   c"};
    QTest::newRow("spaces at a break dropped") << "ab        cd" << 5 << QStringList{"ab", "cd"};
    // A word wider than the line is neither cut nor dropped; it gets a line of its own and runs
    // over the width.
    QTest::newRow("long word stands alone") << "abcdefgh ij" << 4 << QStringList{"abcdefgh", "ij"};
    QTest::newRow("kana never split") << "チョキチョキ" << 4 << QStringList{"チョキチョキ"};
    // Kana count double: 2 + 6 for the first word, 2 spaces and 2 for "3:" make exactly 12. The
    // next row adds two more kana for 16, so it breaks at the spaces.
    QTest::newRow("kana after colon kept") << "2:チョキ  3:" << 12 << QStringList{"2:チョキ  3:"};
    QTest::newRow("kana after colon wrapped")
        << "2:チョキ  3:パー" << 12 << QStringList{"2:チョキ", "3:パー"};
    // Empty text gives no lines at all, not one empty line.
    QTest::newRow("empty") << "" << 4 << QStringList{};
}

void FormLabelTest::wrapsAtSpacesOnly()
{
    QFETCH(QString, text);
    QFETCH(int, chars);
    QFETCH(QStringList, lines);

    const QFontMetrics metrics(GameFont());
    // The width is given in characters and turned into pixels here, so the rows hold whatever the
    // font's advance is.
    const int width = chars * metrics.horizontalAdvance(QLatin1Char('a'));
    QCOMPARE(WrapAtSpaces(text, metrics, width), lines);
}

void FormLabelTest::keyLegendsShowFourLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("lines");

    // With half-width characters of 6 pixels, "2:チョキ" takes 8 of them, 48 pixels of the 49, while
    // no two neighbouring words fit on one line.
    QTest::newRow("Label1") << "1Player 1:グー  2:チョキ 3:パー" << 49
                            << QStringList{"1Player", "1:グー", "2:チョキ", "3:パー"};
    // The half-width katakana count single, so the first word is 13 characters or 78 pixels of the
    // 81.
    QTest::newRow("Label2") << "2Player(ﾃﾝｷｰ) 1:グー        2:チョキ  3:パー" << 81
                            << QStringList{"2Player(ﾃﾝｷｰ)", "1:グー", "2:チョキ", "3:パー"};
}

void FormLabelTest::keyLegendsShowFourLines()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QStringList, lines);

    QWidget parent;
    parent.setFont(GameFont());
    FormLabel label(text, Qt::AlignLeft, &parent);
    label.setGeometry(0, 0, width, 57);
    QCOMPARE(label.WrappedLines(), lines);
    // Wrapping must not alter the stored text: the runs of spaces are still there.
    QCOMPARE(label.text(), text);
    // Four lines need four line spacings less one leading, because nothing follows the last line;
    // that must fit into the height of 57.
    QVERIFY(4 * label.fontMetrics().lineSpacing() <= 57 + label.fontMetrics().leading());
}

void FormLabelTest::shoutStaysCentredAtEverySize()
{
    QWidget parent;
    parent.setFont(GameFont());
    FormLabel label(QStringLiteral("先手必勝"), Qt::AlignHCenter, &parent);
    label.setGeometry(0, 0, 361, 73);
    // Goes through every whole size from 50 points down to 9, so a size that rounds badly cannot
    // slip through.
    for (int points = 50; points >= 9; --points) {
        QFont font = label.font();
        font.setPixelSize(FormPixelSize(points));
        label.setFont(font);
        QImage image(label.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        // DrawChildren alone leaves out the widget's background, so the image stays white except
        // for the text.
        label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QRect ink = Screen::InkBounds(image);
        QVERIFY2(!ink.isEmpty(), "nothing drawn");
        const int left = ink.left();
        const int right = ink.right();
        const int top = ink.top();
        // The text's advance sits in the middle of the box; the ink lies within it, give or
        // take the glyphs' side bearings, and is never clipped at the sides.
        const int advance = label.fontMetrics().horizontalAdvance(label.text());
        // An advance of 48 in the width of 361 starts at 156 and ends at 204.
        const int start = (label.width() - advance) / 2;
        // The allowance grows with the font: 10 pixels at 50 points, and never under 2.
        const int bearing = std::max(2, points / 5);
        const QString where = QStringLiteral("%1 pt: ink %2..%3, advance %4..%5")
                                  .arg(points)
                                  .arg(left)
                                  .arg(right)
                                  .arg(start)
                                  .arg(start + advance);
        QVERIFY2(left >= start && left <= start + bearing, qPrintable(where));
        // The right side gets three times the allowance. With an advance of 48 and an allowance of
        // 2, the last ink column must lie from 198 to 203.
        QVERIFY2(right < start + advance && right >= start + advance - 3 * bearing,
                 qPrintable(where));
        // The ink has to begin in the upper half of the box.
        QVERIFY(top < label.height() / 2);
    }
}

void FormLabelTest::newTextIsRepainted_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("width");

    QTest::newRow("a first hand") << ""
                                  << "チョキ" << 73;
    QTest::newRow("another hand") << "グー"
                                  << "チョキ" << 57;
    // The longer text breaks after "1Player" at this width, so the new second line needs drawing
    // too.
    QTest::newRow("one line to two") << "グー"
                                     << "1Player 1:グー" << 49;
    QTest::newRow("two lines to one") << "1Player 1:グー"
                                      << "グー" << 49;
    // With no new lines, the old one must still be painted over to make it disappear.
    QTest::newRow("text to none") << "パー"
                                  << "" << 57;
}

// Whatever lines the old or the new text covers are drawn again; the rest of the box need not.
void FormLabelTest::newTextIsRepainted()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, width);

    QWidget parent;
    parent.setFont(GameFont());
    parent.resize(width, 57);
    FormLabel label(before, Qt::AlignHCenter, &parent);
    label.setGeometry(0, 0, width, 57);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    PaintRecorder recorder;
    label.installEventFilter(&recorder);
    // Lets the paints from showing the window finish. The record is then cleared, so that it holds
    // only what ShowText causes.
    QCoreApplication::processEvents();
    recorder.painted = QRegion();

    label.ShowText(after);
    QTRY_VERIFY2_WITH_TIMEOUT(!recorder.painted.isEmpty(), "nothing repainted", 2000);
    const QFontMetrics metrics = label.fontMetrics();
    // The longer of the two texts decides, as old lines have to be wiped and new ones drawn. No
    // row has both texts empty, so this is at least 1.
    const qsizetype lines = std::max(WrapAtSpaces(before, metrics, width).size(),
                                     WrapAtSpaces(after, metrics, width).size());
    // From the top of the label: full line spacings for all lines but the last, which needs only
    // its height.
    const QRect covered(0, 0, width,
                        static_cast<int>(lines - 1) * metrics.lineSpacing() + metrics.height());
    const QRect painted = recorder.painted.boundingRect();
    QVERIFY2(recorder.painted.contains(covered),
             qPrintable(QStringLiteral("repainted %1 x %2 of the %3 x %4 the text covers")
                            .arg(painted.width())
                            .arg(painted.height())
                            .arg(covered.width())
                            .arg(covered.height())));
}

QTEST_MAIN(FormLabelTest)
#include "formlabeltest.moc"
