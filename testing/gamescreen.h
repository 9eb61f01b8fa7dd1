#ifndef MURUTEKA_TESTING_GAMESCREEN_H
#define MURUTEKA_TESTING_GAMESCREEN_H

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

// Where the game's window shows what, in client pixels, and how to read it back.
namespace Screen {

inline const QRect Bar(0, 40, 638, 21);
inline const QRect Hand1(88, 16, 57, 17);    // Label3
inline const QRect Hand2(488, 16, 73, 17);   // Label4
inline const QRect Shout1(0, 72, 337, 73);   // Label5, cut at the window's left edge
inline const QRect Shout2(280, 72, 358, 73); // Label6, cut at the right edge
inline const QRect Command2(200, 176, 241, 33);
inline const QRect Fastest(72, 376, 24, 17);  // Label11, left of the slider that covers its end
inline const QRect Slowest(512, 376, 33, 17); // Label12
inline const QRect Command1(272, 400, 65, 25);
inline const QRect HScroll1(96, 376, 409, 17);
// The speed slider's levels run from 0 at 最速 to this at 遅い.
constexpr int SlowestLevel = 4;
inline const QColor Blue(0, 0, 255);
inline const QColor Red(255, 0, 0);

// The front line when the bar is exactly a blue part then a red part (blue columns 0 to f, red
// f + 1 to 637, every row alike), otherwise -1.
int SplitOf(const QImage &bar);
// At other scales (a device pixel per `scale` of the form's each way):
// the device pixels that lie wholly inside a box of form pixels;
QRect DeviceBox(const QRect &box, double scale);
// the first red device column of the bar in a picture of the client area, blue from the left
// edge, then red, alike in every row the bar covers wholly, and background in the nearest rows
// it does not touch; -1 with what is wrong in `fault` otherwise;
int DeviceSplitOf(const QImage &client, double scale, QString *fault);
// whether that column shows the front line at `front`: exactly at a whole scale; at a fractional
// one the column that the last blue and the first red form pixel share may take either colour.
bool SplitShows(int split, int front, double scale);
// True when some pixel has exactly this colour.
bool HasColour(const QImage &image, const QColor &colour);
// How dark a pixel must be to count as ink, text or line: below this grey level. Antialiased
// edges, lighter at fractional scales, still reach it where a stroke covers most of a pixel.
constexpr int InkGray = 160;
bool IsInk(QRgb pixel);
// True when something dark is drawn.
bool HasInk(const QImage &image);
// The smallest rectangle holding every dark pixel, empty when there is none.
QRect InkBounds(const QImage &image);
// Pixels whose red (or blue) stands above both other channels by a wide margin: text drawn in
// that colour, however it is antialiased, has such pixels; black or grey text has none.
int ReddishPixels(const QImage &image);
int BluishPixels(const QImage &image);
// Where the speed slider's thumb stands in a picture of HScroll1, in levels from 最速 (0) to
// 遅い (SlowestLevel), fractions between; -1 when no thumb is to be seen on a track.
double SliderPosition(const QImage &slider);
// The level the thumb shows, or -1 when it stands between levels or is not to be seen.
int SliderLevel(const QImage &slider);
// The centre of an area, for a click.
QPoint Centre(const QRect &area);

} // namespace Screen

#endif
