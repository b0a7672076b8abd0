#pragma once

#include <QCheckBox>

namespace app {

// A check box of the option strip. The strip is laid out for Arial; in a
// wider font (DejaVu Sans, where no font with Arial's metrics is installed)
// its letters are set closer, down to a point, so the caption keeps within
// the box's width and off its frame.
class OptionBox : public QCheckBox {
    Q_OBJECT
public:
    explicit OptionBox(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitCaption();

    bool fitting_ = false; // the fitted font is being set
};

} // namespace app
