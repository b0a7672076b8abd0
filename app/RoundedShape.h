#pragma once

#include <QWidget>

namespace app {

// A rounded frame in the face colour, behind a group of options.
class RoundedShape : public QWidget {
    Q_OBJECT
public:
    explicit RoundedShape(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace app
