#include "Theme.h"

#include "ControlKeys.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleOption>
#include <QStyleFactory>

#include <algorithm>

namespace orvane::theme {

namespace {

int pixelSize(TextStyle s) {
    switch (s) {
    case TextStyle::body: return 13;
    case TextStyle::headline: return 13;
    case TextStyle::subheadline: return 11;
    case TextStyle::caption: return 10;
    case TextStyle::caption2: return 10;
    case TextStyle::callout: return 12;
    case TextStyle::footnote: return 10;
    case TextStyle::title3: return 15;
    }
    return 13;
}

// Fusion with the few marks it draws too faintly on a dark palette drawn visibly: a menu's
// edge and dividers (Fusion draws a menu near-black with an edge darker than the panels it
// opens over, and its line nearly in the menu's own grey). The focus is marked by the ring
// of ControlKeys.h.
class Style : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // A menu is a surface over the panels, as the floating bars are: their grey, inside
        // a 1-pixel edge of white at 12 %.
        if (element == PE_PanelMenu || element == PE_FrameMenu) {
            if (element == PE_PanelMenu) painter->fillRect(option->rect, menuGround());
            painter->save();
            painter->setPen(QPen(menuEdge(), 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
            painter->restore();
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        QProxyStyle::drawControl(element, option, painter, widget);
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (element != CE_MenuItem || !item || item->menuItemType != QStyleOptionMenuItem::Separator ||
            !item->text.isEmpty())
            return;
        const QRect r = item->rect;
        painter->save();
        painter->setPen(QPen(grey(0.3), 1));
        const int y = r.center().y();
        painter->drawLine(QPoint(r.left() + 5, y), QPoint(r.right() - 5, y));
        painter->restore();
    }
};

} // namespace

QColor menuGround() { return grey(0.17); }
QColor menuEdge() {
    // White at 12 % over the menu's grey, made opaque (the edge is drawn over whatever
    // lay under the menu's rectangle).
    const double g = 0.17 + (1 - 0.17) * 0.12;
    return grey(g);
}

QColor grey(double w) { return QColor::fromRgbF(float(w), float(w), float(w), 1.0f); }
QColor white(double a) { return QColor::fromRgbF(1, 1, 1, float(a)); }
QColor black(double a) { return QColor::fromRgbF(0, 0, 0, float(a)); }

QColor accent() { return QColor(139, 107, 255); }
QColor markerColor() { return QColor(255, 209, 102); }
QColor playheadColor() { return QColor(255, 90, 95); }
QColor soundColor() { return QColor(79, 209, 197); }
QColor primaryText() { return QColor(235, 235, 240); }
QColor secondaryText() { return QColor(235, 235, 245, 153); }
QColor windowBackground() { return grey(0.13); }

QFont font(TextStyle style) {
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize(style));
    if (style == TextStyle::headline) f.setWeight(QFont::DemiBold);
    return f;
}

QFont font(TextStyle style, QFont::Weight weight) {
    QFont f = font(style);
    f.setWeight(weight);
    return f;
}

QFont monoDigits(TextStyle style) {
    // A face named as the window's text is, not the desktop's fixed font: that is whatever
    // the machine's font setup makes of "monospace" (Noto Sans Mono where a package brought
    // it in, its lines a sixth taller), so fields sized for one face would lay the same
    // window out differently from machine to machine.
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(pixelSize(style));
    return f;
}

QColor focusMark() { return accent().lighter(125); }

void paintFocusMark(QPainter& painter, const QRectF& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(focusMark(), kFocusMarkWidth));
    painter.setBrush(Qt::NoBrush);
    const double inset = kFocusMarkWidth / 2;
    const QRectF ring = rect.adjusted(inset, inset, -inset, -inset);
    const double radius = std::min(4.0, std::min(ring.width(), ring.height()) / 2);
    painter.drawRoundedRect(ring, radius, radius);
    painter.restore();
}

QPen dashedPen(const QColor& color, double width, double on, double off) {
    QPen pen(color, width, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    pen.setDashPattern({on / width, off / width});
    return pen;
}

void apply(QApplication& app) {
    app.setStyle(new Style(QStyleFactory::create(QStringLiteral("Fusion"))));
    QPalette p;
    const QColor text = primaryText();
    const QColor disabled(235, 235, 245, 77);
    p.setColor(QPalette::Window, windowBackground());
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, grey(0.07));
    p.setColor(QPalette::AlternateBase, grey(0.11));
    p.setColor(QPalette::ToolTipBase, grey(0.2));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, secondaryText());
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, grey(0.2));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, accent());
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, accent());
    p.setColor(QPalette::Light, grey(0.3));
    p.setColor(QPalette::Midlight, grey(0.24));
    p.setColor(QPalette::Mid, grey(0.17));
    p.setColor(QPalette::Dark, grey(0.05));
    p.setColor(QPalette::Shadow, Qt::black);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabled);
    // A disabled control looks off: no accent in a slider's groove, a flat, dark handle.
    p.setColor(QPalette::Disabled, QPalette::Highlight, grey(0.28));
    p.setColor(QPalette::Disabled, QPalette::Button, grey(0.14));
    p.setColor(QPalette::Disabled, QPalette::Light, grey(0.18));
    p.setColor(QPalette::Disabled, QPalette::Midlight, grey(0.16));
    app.setPalette(p);
    // Fusion fills a menu's items with the base colour a little lighter: the menu's grey.
    QPalette menus = p;
    menus.setColor(QPalette::Base, menuGround().darker(108));
    app.setPalette(menus, "QMenu");

    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize(TextStyle::body));
    app.setFont(f);

    installControlKeys();
}

} // namespace orvane::theme
