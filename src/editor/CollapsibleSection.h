#pragma once
// A titled box of a side panel that folds its content away. Whether it is open is the user
// default "inspector.open." + its id, read with the creator's default while the key has
// never been written; every section showing one key follows a change of it at once.

#include <QAbstractButton>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace orvane {

// The header row: a chevron (pointing down while open) and the title; the whole row is
// the button.
class SectionHeader : public QAbstractButton {
    Q_OBJECT
public:
    explicit SectionHeader(QWidget* parent = nullptr);
    void setOpen(bool open);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool open_ = false;
};

class CollapsibleSection : public QWidget {
    Q_OBJECT
public:
    CollapsibleSection(const QString& title, const QString& id, bool defaultOpen, QWidget* parent = nullptr);

    static QString prefsKey(const QString& id) { return QStringLiteral("inspector.open.") + id; }

    const QString& id() const { return id_; }
    QString title() const;
    void setTitle(const QString& title);
    bool isOpen() const { return open_; }
    // The content's layout: rows are added here.
    QVBoxLayout* contentLayout() const { return contentLayout_; }
    QWidget* content() const { return content_; }
    SectionHeader* header() const { return header_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void readOpen();

    QString id_;
    bool defaultOpen_;
    bool open_ = false;
    SectionHeader* header_;
    QWidget* content_;
    QVBoxLayout* contentLayout_;
};

} // namespace orvane
