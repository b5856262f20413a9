#pragma once
// A labelled field for a time in seconds: the label 70 wide, a 64-wide number field and
// "s". The owner supplies the getter and a setter that applies its own rules, and calls
// refresh() when the value may have changed.

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace orvane {

class NumberField;

class TimeRow : public QWidget {
    Q_OBJECT
public:
    TimeRow(const QString& label, std::function<double()> read, std::function<void(double)> write,
            QWidget* parent = nullptr);

    NumberField* field() const { return field_; }
    QLabel* label() const { return label_; }
    void refresh();

private:
    QLabel* label_;
    NumberField* field_;
};

} // namespace orvane
