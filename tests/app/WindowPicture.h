#pragma once
// The editor window's layout found in a picture of it (a snapshot PNG or a grab of the
// real window) by measure: the columns' greys, the line above the bottom panel, and the
// canvas picture inside its fitted square.

#include <QImage>
#include <QRect>

constexpr int kCanvasGrey = 22; // sRGB 0.085, behind the canvas
constexpr int kSideGrey = 28;   // sRGB 0.11, the side column
constexpr int kLineGrey = 77;   // sRGB 0.3, the line above the bottom panel

// Within 1 of an opaque grey of `value` in every channel.
bool isGrey(QRgb p, int value);
// Part of a drawn line, not of the dark interface.
bool isBright(QRgb p);

// Where the window's parts lie, found by scanning.
struct Layout {
    int lineY = -1;       // the 1 px line above the bottom panel
    int sideLeft = -1;    // first column of the side column
    int canvasLeft = -1;  // first and last column of the canvas column
    int canvasRight = -1;
    int splitTop = -1;    // first row of the columns, under the toolbar
    QRect square;         // where the canvas view should be: fitted, inset 8
};

// Measures `img` (RGB32) of a window drawn at display scale `scale` (its lines `scale`
// pixels thick); the square assumes a square canvas, as the demo's.
Layout measure(const QImage& img, int scale = 1);

// Checks that the canvas picture lies inside its square, framed by its hairline, and that
// nothing bright lies in the rest of the canvas column. `minLit` bright pixels inside.
void expectCanvasInSquare(const QImage& img, const Layout& l, long minLit = 500);

// The number of bright pixels inside the square (for waiting until the canvas shows).
long litInSquare(const QImage& img, const Layout& l);

// The pixels of the focus ring along the inside of `r`'s edges (two pixels deep): the
// accent's light violet, bluer than green and red.
int ringPixels(const QImage& img, const QRect& r);

// The mean brightness of a rectangle.
double meanGrey(const QImage& img, const QRect& r);
