#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TOKBottomDlg;
}

// The About box: product, version and the maker's web address, in the
// language in force each time it is shown.
class TOKBottomDlg : public QDialog {
    Q_OBJECT
public:
    explicit TOKBottomDlg(QWidget* parent = nullptr);
    ~TOKBottomDlg() override;

    void FormActivate();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::unique_ptr<Ui::TOKBottomDlg> ui;
    bool placed_ = false;
};
